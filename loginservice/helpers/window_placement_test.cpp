#include "loginservice/helpers/window_placement.h"

#include <gtest/gtest.h>

#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_app_id.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

namespace win = vq::win;

TEST(WindowPlacement, CentredRectanglesStayInsideTheWorkArea) {
  const win::Rect work{0, 0, 1280, 760};
  struct Case {
    const char* name;
    int32_t width, height;
    win::Rect over;
    win::Rect placed;
  };
  const Case cases[] = {
      {"in the middle", 400, 300, {200, 100, 1000, 700}, {400, 250, 800, 550}},
      {"owner at the right edge", 400, 300, {1100, 100, 1280, 400}, {880, 100, 1280, 400}},
      {"owner at the left edge", 400, 300, {-100, 100, 100, 400}, {0, 100, 400, 400}},
      {"owner low on the screen", 400, 300, {500, 600, 700, 900}, {400, 460, 800, 760}},
      {"owner above the top", 400, 300, {500, -400, 700, -100}, {400, 0, 800, 300}},
      {"wider than the work area", 1400, 300, {0, 100, 1280, 400}, {-120, 100, 1280, 400}},
      {"taller than the work area", 400, 900, {440, 0, 840, 760}, {440, 0, 840, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredInWorkArea(c.width, c.height, c.over, work), c.placed);
  }
}

class PlacementWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each desktop starts without classes.
    ASSERT_TRUE(win::register_class(win::WndClass{0, &win::def_window_proc, {}, u"PlacementTest"}));
  }
  win::Hwnd Make(win::Rect r, uint32_t ex_style = 0) {
    return win::create_window_ex(ex_style, u"PlacementTest", u"", win::WS_POPUP, r.left, r.top, r.width(), r.height(),
                                 win::Hwnd{}, 0, nullptr);
  }
  static win::Rect RectOf(win::Hwnd h) {
    win::Rect r;
    win::get_window_rect(h, &r);
    return r;
  }

  win::HeadlessDesktop desktop_{win::HeadlessConfig{{win::MonitorConfig{{0, 0, 1280, 800}, {0, 0, 1280, 760}},
                                                     win::MonitorConfig{{1280, 0, 2560, 800}, {1280, 40, 2560, 800}}}}};
};

TEST_F(PlacementWindowTest, AWindowCentredOnAnOwnerAtTheRightEdgeStaysOnTheOwnersMonitor) {
  const win::Hwnd owner = Make({2300, 300, 2560, 500});
  const win::Hwnd window = Make({0, 0, 400, 300});
  CenterWindowOnOwner(window, owner);
  EXPECT_EQ(RectOf(window), (win::Rect{2160, 250, 2560, 550}));
  ASSERT_TRUE(ResizeCentred(window, 200, 900));
  EXPECT_EQ(RectOf(window), (win::Rect{2260, 40, 2460, 940})) << "centred where it was, top in the work area";
  EXPECT_FALSE(ResizeCentred(win::Hwnd{}, 10, 10));
  win::destroy_window(window);
  win::destroy_window(owner);
}

TEST_F(PlacementWindowTest, TopmostAndTheTaskbarIdentity) {
  const win::Hwnd plain = Make({0, 0, 100, 100});
  const win::Hwnd topmost = Make({0, 0, 100, 100}, win::WS_EX_TOPMOST);
  EXPECT_FALSE(IsTopmostWindow(plain));
  EXPECT_TRUE(IsTopmostWindow(topmost));
  EXPECT_FALSE(IsTopmostWindow(win::Hwnd{}));
  EXPECT_TRUE(login::SetWindowAppUserModelId(plain, u"Zel_NuvLoginServerAppModuleID_Dezud"));
  EXPECT_EQ(win::window_app_id(plain), u"Zel_NuvLoginServerAppModuleID_Dezud");
  EXPECT_EQ(win::window_app_id(topmost), u"Vaultiq");
  win::destroy_window(plain);
  win::destroy_window(topmost);
  EXPECT_FALSE(login::SetWindowAppUserModelId(plain, u"X"));
}

}  // namespace
