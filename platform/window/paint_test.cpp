#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/window/paint.h"
#include "platform/window/window_test_support.h"

namespace vq::win::testing {
namespace {

using PaintTest = DesktopTest;

struct Frame {
  Frame(int32_t w, int32_t h, uint32_t pixel) : width(w), height(h), pixels(static_cast<size_t>(w) * h, pixel) {}
  FrameView view() const {
    return FrameView{reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4};
  }
  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;
};

uint8_t channel(uint32_t pixel, int shift) { return static_cast<uint8_t>(pixel >> shift); }

TEST_F(PaintTest, InvalidationBringsOnePaintWithTheUpdateArea) {
  const Hwnd w = popup({0, 0, 100, 100});
  desk_.pump_until_idle();
  Rect seen;
  script_.on(WM_PAINT, [&](Hwnd h, WParam, LParam) -> std::optional<LResult> {
    PaintStruct ps;
    begin_paint(h, &ps);
    seen = ps.paint;
    end_paint(h, &ps);
    return 0;
  });
  script_.clear();
  const Rect a{10, 10, 20, 20};
  const Rect b{50, 60, 70, 80};
  invalidate_rect(w, &a, false);
  invalidate_rect(w, &b, false);
  Rect update;
  EXPECT_TRUE(get_update_rect(w, &update, false));
  EXPECT_EQ(update, (Rect{10, 10, 70, 80}));
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_PAINT}, w).size(), 1u);
  EXPECT_EQ(seen, (Rect{10, 10, 70, 80}));
  EXPECT_FALSE(get_update_rect(w, nullptr, false));
  const Rect outside{200, 200, 300, 300};
  invalidate_rect(w, &outside, false);
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_PAINT}, w).size(), 1u) << "nothing of the window was invalidated";
}

TEST_F(PaintTest, LayeredAndHiddenWindowsGetNoPaintMessages) {
  const Hwnd layered = popup({0, 0, 10, 10}, WS_EX_LAYERED);
  const Hwnd hidden = create_window_ex(0, kTestClass, u"", WS_POPUP, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  invalidate_rect(layered, nullptr, false);
  invalidate_rect(hidden, nullptr, false);
  script_.clear();
  desk_.pump_until_idle();
  EXPECT_TRUE(script_.ids({WM_PAINT}).empty());
  EXPECT_TRUE(get_update_rect(layered, nullptr, false)) << "the layered window reads it when it paints";
  show_window(hidden, SW_SHOW);
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_PAINT}, hidden).size(), 1u);
}

TEST_F(PaintTest, PresentedFramesAppearAtTheWindowsPlace) {
  const Hwnd w = popup({100, 50, 140, 70});
  const Frame red(40, 20, 0xFFFF0000);
  const Frame blue(40, 20, 0xFF0000FF);
  ASSERT_TRUE(present_frame(w, red.view(), Rect{0, 0, 40, 20}));
  ASSERT_TRUE(present_frame(w, blue.view(), Rect{30, 0, 80, 20}));  // clipped to the window
  const Image screen = desk_.capture_screen();
  EXPECT_EQ(screen.at(100, 50), 0xFFFF0000u);
  EXPECT_EQ(screen.at(129, 69), 0xFFFF0000u);
  EXPECT_EQ(screen.at(130, 50), 0xFF0000FFu);
  EXPECT_EQ(screen.at(140, 50), HeadlessConfig{}.desktop_color);
  const Hwnd blank = popup({0, 0, 5, 5});
  EXPECT_EQ(desk_.capture_screen().at(2, 2), 0xFFFFFFFFu) << "an unpainted window shows white";
  EXPECT_EQ(desk_.capture_window(blank).width, 5);
}

// An opaque window over a half-transparent layered one over the desktop.
TEST_F(PaintTest, LayeredWindowsBlendWithWhatLiesBelow) {
  const Hwnd layered = popup({0, 0, 100, 100}, WS_EX_LAYERED);
  const Hwnd opaque = popup({50, 50, 150, 150});
  Frame half(100, 100, 0x80800000);  // premultiplied red at alpha 128
  half.pixels[0] = 0;                // one fully transparent pixel
  ASSERT_TRUE(update_layered_window(layered, half.view(), 255));
  const Frame green(100, 100, 0xFF00FF00);
  present_frame(opaque, green.view(), Rect{0, 0, 100, 100});
  const Image screen = desk_.capture_screen();
  const uint32_t desktop = HeadlessConfig{}.desktop_color;
  const uint32_t blended = screen.at(10, 10);
  EXPECT_EQ(channel(blended, 24), 0xFF);
  EXPECT_NEAR(channel(blended, 16), 0x80 + channel(desktop, 16) * 127 / 255, 1);
  EXPECT_NEAR(channel(blended, 0), channel(desktop, 0) * 127 / 255, 1);
  EXPECT_EQ(screen.at(0, 0), desktop);
  EXPECT_EQ(screen.at(60, 60), 0xFF00FF00u);
  EXPECT_EQ(window_from_point({0, 0}), Hwnd{}) << "a transparent pixel lets the mouse through";
  EXPECT_EQ(window_from_point({10, 10}), layered);

  ASSERT_TRUE(update_layered_window(layered, half.view(), 0));
  EXPECT_EQ(desk_.capture_screen().at(10, 10), desktop) << "constant alpha 0 hides the window";
  const Frame small(20, 10, 0xFF000000);
  ASSERT_TRUE(update_layered_window(layered, small.view(), 255));
  Rect r;
  get_window_rect(layered, &r);
  EXPECT_EQ(r, (Rect{0, 0, 20, 10})) << "a frame of another size resizes the window";
  EXPECT_FALSE(update_layered_window(opaque, small.view(), 255));
}

TEST_F(PaintTest, RegionsAndParentsClipWhatIsShown) {
  const Hwnd top = popup({0, 0, 40, 40});
  set_window_rgn(top, Region::from_rect({0, 0, 20, 40}), false);
  const Hwnd kid = child(top, {15, 0, 55, 10});  // hangs over the parent's right edge
  present_frame(top, Frame(40, 40, 0xFF112233).view(), Rect{0, 0, 40, 40});
  present_frame(kid, Frame(40, 10, 0xFF445566).view(), Rect{0, 0, 40, 10});
  const Image screen = desk_.capture_screen();
  EXPECT_EQ(screen.at(10, 10), 0xFF112233u);
  EXPECT_EQ(screen.at(25, 20), HeadlessConfig{}.desktop_color) << "outside the region";
  EXPECT_EQ(screen.at(17, 5), 0xFF445566u);
  EXPECT_EQ(screen.at(45, 5), HeadlessConfig{}.desktop_color) << "a child is clipped by its parent";
}

TEST_F(PaintTest, AReparentedChildDrawsInItsNewParent) {
  const Hwnd left = popup({0, 0, 100, 100});
  const Hwnd right = popup({200, 0, 300, 100});
  const Hwnd kid = child(left, {10, 10, 50, 30});
  const Hwnd grandchild = child(kid, {0, 0, 10, 10});
  script_.on(WM_PAINT, [&](Hwnd h, WParam, LParam) -> std::optional<LResult> {
    PaintStruct ps;
    begin_paint(h, &ps);
    Rect client;
    get_client_rect(h, &client);
    const uint32_t color = h == kid ? 0xFF445566 : h == grandchild ? 0xFF778899 : 0xFF112233;
    present_frame(h, Frame(client.width(), client.height(), color).view(), client);
    end_paint(h, &ps);
    return 0;
  });
  desk_.pump_until_idle();
  EXPECT_EQ(desk_.capture_screen().at(30, 20), 0xFF445566u);

  EXPECT_EQ(set_parent(kid, right), left);
  EXPECT_EQ(get_parent(kid), right);
  EXPECT_EQ(get_parent(grandchild), kid);
  desk_.pump_until_idle();
  Image screen = desk_.capture_screen();
  EXPECT_EQ(screen.at(230, 20), 0xFF445566u) << "at the same place in the new parent";
  EXPECT_EQ(screen.at(212, 12), 0xFF778899u) << "its children go along";
  EXPECT_EQ(screen.at(30, 20), 0xFF112233u) << "gone from the old parent";

  struct Case {
    const char* name;
    Hwnd child;
    Hwnd new_parent;
  };
  const Case refused[] = {
      {"a top-level window", left, right},
      {"into its own subtree", kid, grandchild},
      {"a stale new parent", kid, Hwnd{0x12345}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(set_parent(c.child, c.new_parent));
    EXPECT_EQ(get_parent(kid), right);
  }
}

TEST_F(PaintTest, SavesPngsThatReadBack) {
  const Hwnd w = popup({0, 0, 30, 20});
  present_frame(w, Frame(30, 20, 0xFF336699).view(), Rect{0, 0, 30, 20});
  const auto dir = std::filesystem::temp_directory_path() / ("vq_window_png_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string screen_path = (dir / "screen.png").string();
  const std::string window_path = (dir / "window.png").string();
  ASSERT_TRUE(desk_.save_screen_png(screen_path));
  ASSERT_TRUE(desk_.save_window_png(w, window_path));
  cairo_surface_t* png = cairo_image_surface_create_from_png(window_path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 30);
  EXPECT_EQ(cairo_image_surface_get_height(png), 20);
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
  EXPECT_EQ(data[0] & 0xFFFFFF, 0x336699u);
  cairo_surface_destroy(png);
  png = cairo_image_surface_create_from_png(screen_path.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(png), 1280);
  cairo_surface_destroy(png);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vq::win::testing
