#include "platform/folders/destination_reserve.h"

#include <gtest/gtest.h>

namespace vq::platform {
namespace {

// 1% of the destination's disk, never under 256 MiB, and never over 1 GiB:
// a large disk with gigabytes free still takes a small recovery.
TEST(DestinationReserve, IsOnePercentBetweenAQuarterAndOneGibibyte) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  struct Case {
    uint64_t disk;
    uint64_t reserve;
  };
  const Case cases[] = {
      {0, 256 * kMiB},
      {8 * 1024 * kMiB, 256 * kMiB},
      {51200 * kMiB, 512 * kMiB},
      {uint64_t{4} << 40, 1024 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    EXPECT_EQ(destination_reserve(c.disk), c.reserve);
  }
}

}  // namespace
}  // namespace vq::platform
