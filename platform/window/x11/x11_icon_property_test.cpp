#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window/window_icon_pixels.h"
#include "platform/window/x11/x11_test_fixture.h"

namespace vq::win::x11::testing {
namespace {

class X11IconTest : public X11Test {
 protected:
  // The property as 32-bit values (Xlib hands format 32 out as signed longs).
  std::vector<uint32_t> icon(Hwnd h) {
    std::vector<uint32_t> values;
    for (long v : property(xid(h), "_NET_WM_ICON"))
      values.push_back(static_cast<uint32_t>(v));
    return values;
  }
};

// Two pixels: opaque red, half-transparent blue.
const std::vector<uint8_t> kRedBlue = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80};

TEST_F(X11IconTest, TheIconIsPublishedAsNetWmIconAndFollowsChanges) {
  const Hwnd main = make(WS_POPUP, 0, {100, 100, 400, 300});
  ASSERT_TRUE(set_window_icon(main, 2, 1, kRedBlue)) << "set before the X window exists";
  show_window(main, SW_SHOW);
  pump();
  EXPECT_EQ(icon(main), (std::vector<uint32_t>{2, 1, 0xFFFF0000, 0x800000FF}));

  const std::vector<uint8_t> green(4 * 4, 0);
  std::vector<uint8_t> one_green = green;
  one_green[1] = 0xFF;
  one_green[3] = 0xFF;
  ASSERT_TRUE(set_window_icon(main, 2, 2, one_green));
  pump();
  EXPECT_EQ(icon(main), (std::vector<uint32_t>{2, 2, 0xFF00FF00, 0, 0, 0}));

  ASSERT_TRUE(set_window_icon(main, 0, 0, {}));
  pump();
  EXPECT_TRUE(icon(main).empty()) << "no icon removes the property";
}

TEST_F(X11IconTest, PopUpsGetNoIconAndBadPicturesAreRefused) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  const Hwnd menu = make(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, {120, 120, 200, 200}, main);
  ASSERT_TRUE(set_window_icon(menu, 2, 1, kRedBlue));
  show_window(menu, SW_SHOWNOACTIVATE);
  pump();
  EXPECT_TRUE(icon(menu).empty()) << "override-redirect windows have no icon";

  struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    size_t bytes;
  };
  const Case cases[] = {
      {"too few bytes", 2, 2, 12},  {"too many bytes", 1, 1, 8},
      {"no width", 0, 1, 4},        {"side above the limit", kMaxWindowIconSide + 1, 1, (kMaxWindowIconSide + 1) * 4},
      {"negative side", -1, -1, 4},
  };
  ASSERT_TRUE(set_window_icon(main, 2, 1, kRedBlue));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes(c.bytes, 0x7F);
    EXPECT_FALSE(set_window_icon(main, c.width, c.height, bytes));
    ASSERT_NE(window_icon_pixels(main), nullptr);
    EXPECT_EQ(window_icon_pixels(main)->width, 2) << "the icon stays as it was";
  }
  destroy_window(main);
  EXPECT_FALSE(set_window_icon(main, 2, 1, kRedBlue)) << "a stale handle";
  EXPECT_EQ(window_icon_pixels(main), nullptr);
}

}  // namespace
}  // namespace vq::win::x11::testing
