#include <gtest/gtest.h>

#include <cstdint>

#include "platform/window/win_types.h"

namespace vq::win {
namespace {

TEST(Geometry, DeflateMovesEachSideInwardsAndClamps) {
  struct Case {
    const char* what;
    Rect rect, by, deflated;
  };
  constexpr int32_t kMax = kMaxCoordinate;
  const Case cases[] = {
      {"padding", {10, 20, 110, 70}, {1, 2, 3, 4}, {11, 22, 107, 66}},
      {"no padding", {10, 20, 110, 70}, {}, {10, 20, 110, 70}},
      {"negative grows", {10, 20, 110, 70}, {-5, -5, -5, -5}, {5, 15, 115, 75}},
      {"more than the size", {0, 0, 10, 10}, {8, 8, 8, 8}, {8, 8, 2, 2}},
      {"clamped high", {0, 0, kMax, kMax}, {-10, -10, -10, -10}, {-10, -10, kMax, kMax}},
      {"clamped low", {-kMax, -kMax, 0, 0}, {-10, 0, 0, 0}, {-kMax, -kMax, 0, 0}},
      {"no overflow at the int32 ends",
       {INT32_MIN, 0, INT32_MAX, 0},
       {INT32_MIN, 0, INT32_MIN, 0},
       {-kMax, 0, kMax, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(deflate(c.rect, c.by), c.deflated);
  }
}

}  // namespace
}  // namespace vq::win
