#include <gtest/gtest.h>

#include <memory>

#include "zuruva/core/render_cairo.h"
#include "zuruva/testing/test_support.h"

namespace zuruva {
namespace {

using testing::AlphaAt;
using testing::PixelAt;

constexpr Rect kSquare{};
constexpr Rect kNoCorners{};

// A bitmap whose pixels are given by a function of (x, y), opaque.
template <typename F>
std::shared_ptr<Bitmap> Painted(int w, int h, F colour) {
  std::shared_ptr<Bitmap> b = Bitmap::Create(w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->data() + static_cast<size_t>(y) * b->stride());
    for (int x = 0; x < w; ++x)
      row[x] = 0xFF000000u | colour(x, y);
  }
  b->MarkDirty();
  return b;
}

// The 12x12 nine-grid of the test skin: 4 px corners red, lime, blue,
// yellow; grey edges; white centre.
std::shared_ptr<Bitmap> NineGrid() {
  return Painted(12, 12, [](int x, int y) -> uint32_t {
    const bool left = x < 4, right = x >= 8, top = y < 4, bottom = y >= 8;
    if (left && top)
      return 0xFF0000;
    if (right && top)
      return 0x00FF00;
    if (right && bottom)
      return 0x0000FF;
    if (left && bottom)
      return 0xFFFF00;
    if (left || right || top || bottom)
      return 0x808080;
    return 0xFFFFFF;
  });
}

std::unique_ptr<IRender> Surface(int w, int h) {
  std::unique_ptr<IRender> r(CreateRender());
  EXPECT_TRUE(r->Resize(w, h, true));
  return r;
}

TEST(RenderImageTest, NineGridCornersStayUnscaledWhileEdgesAndCentreStretch) {
  auto r = Surface(40, 30);
  const Rect whole{0, 0, 40, 30};
  r->DrawImage(whole, kSquare, 0, NineGrid(), whole, {0, 0, 12, 12}, {4, 4, 4, 4}, {4, 4, 4, 4}, 255, false, false, 0);
  struct Probe {
    const char* name;
    int x, y;
    uint32_t expected;
  } probes[] = {
      {"left-top corner, outer pixel", 0, 0, 0xFFFF0000},
      {"left-top corner, inner pixel", 3, 3, 0xFFFF0000},
      {"right-top corner", 36, 0, 0xFF00FF00},
      {"right-top corner inner", 39, 3, 0xFF00FF00},
      {"right-bottom corner", 36, 26, 0xFF0000FF},
      {"left-bottom corner", 3, 29, 0xFFFFFF00},
      {"top edge stretched", 20, 1, 0xFF808080},
      {"left edge stretched", 1, 15, 0xFF808080},
      {"centre stretched", 20, 15, 0xFFFFFFFF},
      {"centre next to a corner", 4, 4, 0xFFFFFFFF},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(PixelAt(*r, p.x, p.y), p.expected);
  }
}

TEST(RenderImageTest, ATiledColumnRepeatsTheSourceAndCutsTheLastTile) {
  // A source centre of 10 columns, each its own colour.
  auto source = Painted(10, 4, [](int x, int) { return static_cast<uint32_t>(x * 20) << 16; });
  auto r = Surface(25, 4);
  const Rect dest{0, 0, 25, 4};
  r->DrawImage(dest, kSquare, 0, source, dest, {0, 0, 10, 4}, kNoCorners, kNoCorners, 255, true, false, 0);
  for (int x = 0; x < 25; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(PixelAt(*r, x, 2), PixelAt(*r, x % 10, 2)) << "three columns of the source";
    EXPECT_EQ(PixelAt(*r, x, 2), 0xFF000000u | static_cast<uint32_t>((x % 10) * 20) << 16);
  }
  auto empty = Surface(25, 4);
  empty->DrawImage(dest, kSquare, 0, source, dest, {3, 0, 3, 4}, kNoCorners, kNoCorners, 255, true, true, 0);
  EXPECT_EQ(PixelAt(*empty, 0, 0), 0u) << "a zero-wide source centre tiles nothing";
}

TEST(RenderImageTest, FadeRotationAndThePaintRect) {
  auto halves = Painted(10, 10, [](int x, int) { return x < 5 ? 0xFF0000u : 0x0000FFu; });
  const Rect dest{0, 0, 10, 10};
  auto faded = Surface(10, 10);
  faded->DrawImage(dest, kSquare, 0, halves, dest, {0, 0, 10, 10}, kNoCorners, kNoCorners, 128, false, false, 0);
  EXPECT_EQ(AlphaAt(*faded, 2, 2), 128);

  auto turned = Surface(10, 10);
  turned->DrawImage(dest, kSquare, 0, halves, dest, {0, 0, 10, 10}, kNoCorners, kNoCorners, 255, false, false, 180);
  EXPECT_EQ(PixelAt(*turned, 1, 5), 0xFF0000FFu) << "turned half way round, blue is on the left";
  EXPECT_EQ(PixelAt(*turned, 8, 5), 0xFFFF0000u);

  auto outside = Surface(10, 10);
  outside->DrawImage({20, 20, 30, 30}, kSquare, 0, halves, dest, {0, 0, 10, 10}, kNoCorners, kNoCorners, 255, false,
                     false, 0);
  EXPECT_EQ(PixelAt(*outside, 5, 5), 0u) << "a paint rect that misses the destination draws nothing";
  outside->DrawImage(dest, kSquare, 0, nullptr, dest, {0, 0, 10, 10}, kNoCorners, kNoCorners, 255, false, false, 0);
  EXPECT_EQ(PixelAt(*outside, 5, 5), 0u);
}

TEST(RenderImageTest, ARoundedCentreIsCutByItsRadiiAndSourcesStayInTheImage) {
  auto white = Painted(8, 8, [](int, int) { return 0xFFFFFFu; });
  auto r = Surface(20, 20);
  const Rect dest{0, 0, 20, 20};
  r->DrawImage(dest, {10, 10, 10, 10}, 0, white, dest, {0, 0, 8, 8}, kNoCorners, kNoCorners, 255, false, false, 0);
  EXPECT_EQ(AlphaAt(*r, 0, 0), 0);
  EXPECT_EQ(AlphaAt(*r, 10, 10), 255);
  auto big = Surface(20, 20);
  big->DrawImage(dest, kSquare, 0, white, dest, {-50, -50, 500, 500}, kNoCorners, kNoCorners, 255, false, false, 0);
  EXPECT_EQ(PixelAt(*big, 19, 19), 0xFFFFFFFFu) << "a source larger than the image is clipped to it";
}

}  // namespace
}  // namespace zuruva
