#include "platform/window/window_centering.h"

#include <gtest/gtest.h>

#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace vq::win {
namespace {

TEST(WindowCenteringTest, TheOriginCentresAndStaysInsideTheWorkArea) {
  const Rect work{0, 0, 1280, 760};
  struct Case {
    const char* name;
    Size size;
    Rect over;
    Point origin;
    WideWindowKeeps wide = WideWindowKeeps::left_edge;
  };
  constexpr WideWindowKeeps kRight = WideWindowKeeps::right_edge;
  const Case cases[] = {
      {"the work area", {400, 200}, work, {440, 280}},
      {"an owner", {100, 100}, {100, 100, 500, 300}, {250, 150}},
      {"an owner at the left edge", {400, 200}, {-50, 10, 150, 110}, {0, 0}},
      {"an owner at the bottom right", {400, 200}, {1200, 700, 1400, 800}, {880, 560}},
      {"larger than the work area", {1500, 900}, work, {0, 0}},
      {"larger, keeping the right edge", {1500, 900}, work, {-220, 0}, kRight},
      {"wider, over an owner at the left", {1500, 200}, {-900, 10, -700, 110}, {-220, 0}, kRight},
      {"as wide as the work area", {1280, 200}, {-900, 10, -700, 110}, {0, 0}, kRight},
      {"narrower keeps the left edge too", {400, 200}, {-50, 10, 150, 110}, {0, 0}, kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Point at = centered_origin(c.size, c.over, work, c.wide);
    EXPECT_EQ(at.x, c.origin.x);
    EXPECT_EQ(at.y, c.origin.y);
  }
}

TEST(WindowCenteringTest, AWindowCentresOverItsVisibleOwnerElseOnItsMonitor) {
  HeadlessDesktop desktop;  // 1280 x 800, work area 1280 x 760
  register_class(WndClass{0, &def_window_proc, Cursor{}, u"VqCentering"});
  const Hwnd owner = create_window_ex(0, u"VqCentering", u"", WS_POPUP, 100, 100, 400, 300, Hwnd{}, 0, nullptr);
  const Hwnd dialog = create_window_ex(0, u"VqCentering", u"", WS_POPUP, 0, 0, 200, 100, owner, 0, nullptr);
  ASSERT_TRUE(center_window(dialog));
  Rect r;
  get_window_rect(dialog, &r);
  EXPECT_EQ(r, (Rect{540, 330, 740, 430})) << "a hidden owner does not count";
  show_window(owner, SW_SHOW);
  ASSERT_TRUE(center_window(dialog));
  get_window_rect(dialog, &r);
  EXPECT_EQ(r, (Rect{200, 200, 400, 300}));
  destroy_window(owner);
  EXPECT_FALSE(center_window(dialog)) << "gone with its owner";
}

TEST(WindowCenteringTest, AVisibleOwnersMonitorHoldsTheWindow) {
  HeadlessDesktop desktop{HeadlessConfig{{MonitorConfig{{0, 0, 1280, 800}, {0, 0, 1280, 760}},
                                          MonitorConfig{{1280, 0, 2560, 800}, {1280, 40, 2560, 800}}}}};
  register_class(WndClass{0, &def_window_proc, Cursor{}, u"VqCentering"});
  const Hwnd owner = create_window_ex(0, u"VqCentering", u"", WS_POPUP, 2300, 0, 260, 100, Hwnd{}, 0, nullptr);
  const Hwnd dialog = create_window_ex(0, u"VqCentering", u"", WS_POPUP, 0, 0, 400, 200, owner, 0, nullptr);
  show_window(owner, SW_SHOW);
  ASSERT_TRUE(center_window(dialog));
  Rect r;
  get_window_rect(dialog, &r);
  EXPECT_EQ(r, (Rect{2160, 40, 2560, 240})) << "inside the owner's work area, not the first monitor's";
  destroy_window(owner);
}

}  // namespace
}  // namespace vq::win
