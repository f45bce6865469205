#include "platform/result/result.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace vq::platform {
namespace {

Result<std::string> failed_read() { return make_error(ErrorKind::not_found, "no device \"sdz\""); }
Result<std::string> good_read() { return std::string("sda"); }

#ifndef NDEBUG

// A debug build stops at the misreading call and says what was read and what
// the result held, so the fault is found where it happens.
TEST(ResultDeathTest, ReadingTheSideNotHeldStopsNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)failed_read().value(), "value\\(\\) read on a result that holds the error \"no device \"sdz\"\"");
  EXPECT_DEATH((void)*failed_read(), "value\\(\\) read .*no device");
  EXPECT_DEATH((void)failed_read()->size(), "value\\(\\) read .*no device");
  const Result<std::string> held = failed_read();
  EXPECT_DEATH((void)held.value(), "value\\(\\) read .*no device");
  EXPECT_DEATH((void)good_read().error(), "error\\(\\) read on a result that holds a value");
  EXPECT_DEATH((void)Status().error(), "error\\(\\) read on a result that holds success");
}

#else

// Release builds keep a defined outcome: the standard exceptions.
TEST(ResultTest, ReadingTheSideNotHeldThrows) {
  EXPECT_THROW((void)failed_read().value(), std::bad_variant_access);
  EXPECT_THROW((void)good_read().error(), std::bad_variant_access);
  EXPECT_THROW((void)Status().error(), std::bad_optional_access);
}

#endif

TEST(ResultTest, ReadingTheSideHeldIsUnchecked) {
  EXPECT_EQ(good_read().value(), "sda");
  EXPECT_EQ(*good_read(), "sda");
  EXPECT_EQ(failed_read().error().kind, ErrorKind::not_found);
  const Status failed = make_error(ErrorKind::io, "short read");
  EXPECT_EQ(failed.error().message, "short read");
}

}  // namespace
}  // namespace vq::platform
