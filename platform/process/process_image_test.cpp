#include "platform/process/process_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/folders/folders.h"

namespace vq::platform {
namespace {

TEST(ProcessImage, NamesTheExecutableOfALiveProcessOnly) {
  EXPECT_EQ(process_image_path(::getpid()), program_path());
  EXPECT_EQ(process_image_path(0), "");
  EXPECT_EQ(process_image_path(-1), "");
  EXPECT_EQ(process_image_path(0x3FFFFFFF), "") << "no such process";
}

}  // namespace
}  // namespace vq::platform
