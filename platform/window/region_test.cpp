#include "platform/window/region.h"

#include <gtest/gtest.h>

namespace vq::win {
namespace {

TEST(Region, RoundRectangleCutsItsCorners) {
  const Region r = Region::round_rect({0, 0, 100, 60}, 20, 20);
  EXPECT_EQ(r.bounds(), (Rect{0, 0, 100, 60}));
  struct Case {
    const char* name;
    Point p;
    bool inside;
  } cases[] = {
      {"top-left corner", {0, 0}, false},       {"top-right corner", {99, 0}, false},
      {"bottom-left", {0, 59}, false},          {"bottom-right", {99, 59}, false},
      {"top edge middle", {50, 0}, true},       {"left edge middle", {0, 30}, true},
      {"inside the arc", {4, 4}, true},         {"outside the arc", {1, 2}, false},
      {"right of the shape", {100, 30}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.contains(c.p), c.inside);
  }
}

TEST(Region, DegenerateShapes) {
  EXPECT_EQ(Region::round_rect({0, 0, 10, 10}, 0, 0), Region::from_rect({0, 0, 10, 10}));
  EXPECT_TRUE(Region::from_rect({5, 5, 5, 10}).empty());
  EXPECT_TRUE(Region::round_rect({0, 0, 0, 0}, 4, 4).empty());
  const Region clamped = Region::round_rect({0, 0, 10, 10}, 1000, 1000);  // an ellipse
  EXPECT_TRUE(clamped.contains({5, 5}));
  EXPECT_FALSE(clamped.contains({0, 0}));
  EXPECT_EQ(Region::from_rect({0, 0, 4, 4}).offset(10, 20).bounds(), (Rect{10, 20, 14, 24}));
}

}  // namespace
}  // namespace vq::win
