#include "zuruva/core/render_cairo.h"

#include <gtest/gtest.h>

#include <memory>

#include "zuruva/testing/test_support.h"

namespace zuruva {
namespace {

using testing::AlphaAt;
using testing::PixelAt;

constexpr Rect kSquare{};

// Straight (not premultiplied) colour bytes of a pixel.
struct Straight {
  int a, r, g, b;
};
Straight Unpremultiply(uint32_t p) {
  const int a = static_cast<int>(p >> 24);
  if (a == 0)
    return {0, 0, 0, 0};
  auto channel = [a](uint32_t v) { return static_cast<int>((v * 255 + a / 2) / a); };
  return {a, channel((p >> 16) & 0xFF), channel((p >> 8) & 0xFF), channel(p & 0xFF)};
}

std::unique_ptr<IRender> Surface(int w, int h) {
  std::unique_ptr<IRender> r(CreateRender());
  EXPECT_TRUE(r->Resize(w, h, true));
  return r;
}

TEST(RenderTest, ResizeMakesKeepsAndRemovesTheSurface) {
  std::unique_ptr<IRender> r(CreateRender());
  EXPECT_EQ(r->GetBits(), nullptr);
  ASSERT_TRUE(r->Resize(8, 8, true));
  r->FillRect({0, 0, 8, 8}, kSquare, 0xFF112233, 255);
  EXPECT_FALSE(r->Resize(8, 8, true)) << "same size";
  EXPECT_EQ(PixelAt(*r, 7, 7), 0xFF112233u) << "pixels kept";
  EXPECT_FALSE(r->Resize(0, 10, true));
  EXPECT_EQ(r->GetBits(), nullptr);
  EXPECT_EQ(r->GetWidth(), 0);
  r->FillRect({0, 0, 8, 8}, kSquare, 0xFF112233, 255);  // nothing to draw on, nothing happens
  ASSERT_TRUE(r->Resize(4, 2, true));
  std::unique_ptr<IRender> copy(r->Clone());
  EXPECT_EQ(copy->GetWidth(), 4);
  std::shared_ptr<Bitmap> taken = r->ReleaseBitmap();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->width(), 4);
  EXPECT_EQ(r->GetBits(), nullptr);
}

TEST(RenderTest, FillWithAlphaKeepsTheColourAndScalesItsAlpha) {
  auto r = Surface(10, 10);
  r->FillRect({0, 0, 10, 10}, kSquare, 0xFF336699, 128);
  const Straight s = Unpremultiply(PixelAt(*r, 5, 5));
  EXPECT_EQ(s.a, 128);
  EXPECT_NEAR(s.r, 0x33, 1);
  EXPECT_NEAR(s.g, 0x66, 1);
  EXPECT_NEAR(s.b, 0x99, 1);
  r->Clear();
  r->FillRect({2, 2, 8, 8}, kSquare, 0x80FF0000, 255);
  EXPECT_EQ(AlphaAt(*r, 1, 5), 0) << "square fills cover exactly their pixels";
  EXPECT_EQ(AlphaAt(*r, 2, 5), 0x80);
  EXPECT_EQ(AlphaAt(*r, 7, 7), 0x80);
  EXPECT_EQ(AlphaAt(*r, 8, 7), 0);
  r->FillRectByName({0, 0, 10, 10}, kSquare, u"no_such_colour", 255);
  EXPECT_EQ(AlphaAt(*r, 0, 0), 0) << "an unknown colour is 0 and paints nothing";
}

TEST(RenderTest, PixelOperationsStayInsideTheSurfaceAndTheBands) {
  auto r = Surface(10, 10);
  r->ClearRect({-5, -5, 3, 3}, 0x7F);
  EXPECT_EQ(PixelAt(*r, 2, 2), 0x7F7F7F7Fu);
  EXPECT_EQ(PixelAt(*r, 3, 2), 0u);
  r->Clear();
  r->RestoreAlpha({0, 0, 10, 10}, {2, 2, 4, 4});
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool in_band = (x >= 2 && x < 4) || (y >= 2 && y < 4);
      ASSERT_EQ(AlphaAt(*r, x, y), in_band ? 255 : 0) << x << "," << y;
    }
  }
  r->ClearAlpha({0, 0, 10, 10}, {0, 0, 10, 10}, 0);
  EXPECT_EQ(AlphaAt(*r, 2, 0), 255) << "key 0 changes nothing";
  r->ClearAlpha({0, 0, 10, 10}, {0, 0, 10, 10}, 255);
  EXPECT_EQ(AlphaAt(*r, 2, 0), 0);
}

TEST(RenderTest, ARadiusTenSquareIsACentredCircle) {
  auto r = Surface(20, 20);
  r->FillRect({0, 0, 20, 20}, {10, 10, 10, 10}, 0xFF000000, 255);
  EXPECT_EQ(AlphaAt(*r, 10, 10), 255);
  EXPECT_EQ(AlphaAt(*r, 0, 0), 0);
  EXPECT_EQ(AlphaAt(*r, 1, 1), 0);
  EXPECT_EQ(AlphaAt(*r, 19, 19), 0);
  EXPECT_EQ(AlphaAt(*r, 10, 1), 255);
  EXPECT_GT(AlphaAt(*r, 10, 0), 0) << "the anti-aliased rim";
  EXPECT_LT(AlphaAt(*r, 10, 0), 255);
  for (int i = 0; i < 20; ++i) {
    ASSERT_NEAR(AlphaAt(*r, i, 10), AlphaAt(*r, 19 - i, 10), 3) << "symmetric at column " << i;
    ASSERT_NEAR(AlphaAt(*r, 10, i), AlphaAt(*r, 10, 19 - i), 3) << "symmetric at row " << i;
  }
  r->Clear();
  r->FillEllipse({0, 0, 20, 20}, 0xFF000000);
  EXPECT_EQ(AlphaAt(*r, 0, 0), 0);
  EXPECT_EQ(AlphaAt(*r, 10, 10), 255);
}

TEST(RenderTest, LargeRadiiAreClampedToHalfTheSide) {
  auto clamped = Surface(20, 20);
  clamped->FillRect({0, 0, 20, 20}, {30, 30, 30, 30}, 0xFF000000, 255);
  auto circle = Surface(20, 20);
  circle->FillRect({0, 0, 20, 20}, {10, 10, 10, 10}, 0xFF000000, 255);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x)
      ASSERT_NEAR(AlphaAt(*clamped, x, y), AlphaAt(*circle, x, y), 2) << x << "," << y;
  }
  auto rounded = Surface(40, 20);
  rounded->FillRect({0, 0, 40, 20}, {4, 0, 0, 0}, 0xFF000000, 255);
  EXPECT_EQ(AlphaAt(*rounded, 0, 0), 0) << "only the rounded corner is cut";
  EXPECT_EQ(AlphaAt(*rounded, 38, 1), 255);
  EXPECT_EQ(AlphaAt(*rounded, 1, 18), 255);
  EXPECT_NEAR(AlphaAt(*rounded, 39, 10), 128, 2) << "rounded shapes sit half a pixel inside their rect";
}

TEST(RenderTest, GradientsRunFromTheFirstColourToTheSecond) {
  auto r = Surface(10, 100);
  r->FillGradient({0, 0, 10, 100}, kSquare, 0xFFFF0000, 0xFF0000FF, LinearGradientModeVertical, 255);
  const uint32_t top = PixelAt(*r, 5, 0);
  const uint32_t bottom = PixelAt(*r, 5, 99);
  EXPECT_GT((top >> 16) & 0xFF, 240u);
  EXPECT_LT(top & 0xFF, 15u);
  EXPECT_GT(bottom & 0xFF, 240u);
  EXPECT_EQ(PixelAt(*r, 0, 50), PixelAt(*r, 9, 50)) << "vertical: rows are uniform";
  r->FillGradient({0, 0, 10, 100}, kSquare, 0xFFFFFFFF, 0xFFFFFFFF, LinearGradientModeHorizontal, 0);
  EXPECT_EQ(PixelAt(*r, 5, 0), top) << "alpha 0 draws nothing";
}

TEST(RenderTest, StyledLinesFollowTheRectsShape) {
  auto r = Surface(100, 20);
  r->DrawStyledLine({10, 0, 11, 20}, 1, 0xFF000000, 0, {});
  EXPECT_EQ(AlphaAt(*r, 10, 5), 255) << "a rect one pen wide draws a vertical line";
  EXPECT_EQ(AlphaAt(*r, 11, 5), 0);
  EXPECT_EQ(AlphaAt(*r, 9, 5), 0);
  r->Clear();
  r->DrawStyledLine({0, 5, 100, 6}, 1, 0xFF000000, 0, {});
  EXPECT_EQ(AlphaAt(*r, 50, 5), 255) << "otherwise a horizontal one along the top";
  EXPECT_EQ(AlphaAt(*r, 50, 6), 0);
  EXPECT_EQ(AlphaAt(*r, 99, 5), 255);
  r->Clear();
  r->DrawStyledLine({0, 5, 100, 6}, 1, 0xFF000000, 1, {});  // dash: 3 on, 1 off
  EXPECT_EQ(AlphaAt(*r, 0, 5), 255);
  EXPECT_EQ(AlphaAt(*r, 3, 5), 0);
  r->Clear();
  r->DrawStyledLine({0, 5, 100, 6}, 1, 0xFF000000, 5, {2, 2});
  EXPECT_EQ(AlphaAt(*r, 1, 5), 255);
  EXPECT_EQ(AlphaAt(*r, 2, 5), 0);
}

TEST(RenderTest, OutlinesStayInsideTheirRect) {
  auto r = Surface(20, 20);
  r->DrawRoundRect({0, 0, 20, 20}, kSquare, 2, 0xFF000000);
  EXPECT_EQ(AlphaAt(*r, 0, 10), 255);
  EXPECT_EQ(AlphaAt(*r, 1, 10), 255);
  EXPECT_EQ(AlphaAt(*r, 2, 10), 0);
  EXPECT_EQ(AlphaAt(*r, 19, 10), 255);
  EXPECT_EQ(AlphaAt(*r, 10, 10), 0);
  r->Clear();
  r->DrawEllipse({0, 0, 20, 20}, 1, 0xFF000000);
  EXPECT_EQ(AlphaAt(*r, 10, 10), 0);
  EXPECT_EQ(AlphaAt(*r, 0, 0), 0);
  EXPECT_GT(AlphaAt(*r, 10, 1), 100);
}

TEST(RenderTest, ClipsNestAndUnwindAndFollowTheWindowOrigin) {
  auto r = Surface(20, 20);
  r->SetClip({0, 0, 10, 20});
  r->SetClip({5, 0, 20, 20});
  r->FillRect({0, 0, 20, 20}, kSquare, 0xFF000000, 255);
  EXPECT_EQ(AlphaAt(*r, 4, 5), 0);
  EXPECT_EQ(AlphaAt(*r, 5, 5), 255);
  EXPECT_EQ(AlphaAt(*r, 10, 5), 0);
  r->ClearClip();
  r->ClearClip();
  r->FillRect({0, 0, 20, 20}, kSquare, 0xFF00FF00, 255);
  EXPECT_EQ(PixelAt(*r, 15, 15), 0xFF00FF00u) << "the earlier clip is back after two ClearClip";
  r->Clear();
  EXPECT_EQ(r->SetWindowOrg(5, 5), (Point{0, 0}));
  {
    AutoClip clip(r.get(), {5, 5, 10, 10});
    r->FillRect({0, 0, 100, 100}, kSquare, 0xFF000000, 255);
  }
  EXPECT_EQ(AlphaAt(*r, 0, 0), 255) << "logical (5, 5) is pixel (0, 0)";
  EXPECT_EQ(AlphaAt(*r, 4, 4), 255);
  EXPECT_EQ(AlphaAt(*r, 5, 5), 0);
  EXPECT_EQ(r->OffsetWindowOrg(1, 2), (Point{5, 5}));
  EXPECT_EQ(r->GetWindowOrg(), (Point{6, 7}));
}

TEST(RenderTest, BlendingFromACacheKeepsAlphaAndCopyingReplacesIt) {
  auto target = Surface(10, 10);
  auto cache = Surface(10, 10);
  cache->FillRect({0, 0, 10, 10}, kSquare, 0xFF0000FF, 255);
  ASSERT_TRUE(target->AlphaBlend(0, 0, 5, 5, cache->GetDC(), 0, 0, 5, 5, 128));
  EXPECT_EQ(AlphaAt(*target, 2, 2), 128);
  EXPECT_EQ(AlphaAt(*target, 6, 6), 0);
  target->FillRect({0, 0, 10, 10}, kSquare, 0xFFFF0000, 255);
  cache->Clear();
  ASSERT_TRUE(target->BitBlt(0, 0, 3, 3, cache->GetDC(), 0, 0, SRCCOPY));
  EXPECT_EQ(PixelAt(*target, 1, 1), 0u) << "a copy replaces pixels, alpha included";
  EXPECT_EQ(PixelAt(*target, 3, 3), 0xFFFF0000u);
  EXPECT_FALSE(target->BitBlt(0, 0, 3, 3, nullptr, 0, 0, SRCCOPY));
}

}  // namespace
}  // namespace zuruva
