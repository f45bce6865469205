#include <gtest/gtest.h>

#include "platform/window/window_icon.h"
#include "platform/window/x11/x11_test_fixture.h"

namespace vq::win::x11::testing {
namespace {

using X11WindowIconTest = X11Test;

// The property's 32-bit values as the desktop reads them (Xlib hands them
// over in longs, sign-extended).
std::vector<uint32_t> Words(const std::vector<long>& values) {
  return std::vector<uint32_t>(values.begin(), values.end());
}

// The desktop reads the images as width, height and straight ARGB pixels,
// one after another; a change replaces them and no icon removes them.
TEST_F(X11WindowIconTest, IconImagesBecomeTheWindowsNetWmIcon) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 200});
  pump();
  const Window w = xid(main);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(property(w, "_NET_WM_ICON").empty());

  std::vector<IconImage> images = {{1, 1, {0xFF00A687u}}, {2, 1, {0x80FF0000u, 0x00000000u}}, {2, 2, {1, 2}}};
  ASSERT_TRUE(set_window_icon(main, images));
  pump();
  const std::vector<uint32_t> expected = {1, 1, 0xFF00A687u, 2, 1, 0x80FF0000u, 0};
  EXPECT_EQ(Words(property(w, "_NET_WM_ICON")), expected) << "the 2 x 2 image has too few pixels and is left out";

  ASSERT_TRUE(set_window_icon(main, {{1, 1, {0xFF333333u}}}));
  pump();
  EXPECT_EQ(Words(property(w, "_NET_WM_ICON")), (std::vector<uint32_t>{1, 1, 0xFF333333u}));
  ASSERT_TRUE(set_window_icon(main, {}));
  pump();
  EXPECT_TRUE(property(w, "_NET_WM_ICON").empty());
  destroy_window(main);
  EXPECT_FALSE(set_window_icon(main, images));
  EXPECT_EQ(get_window_icon(main), nullptr);
}

// An icon set before the X window exists is published when it is made;
// override-redirect pop-ups carry none.
TEST_F(X11WindowIconTest, AnEarlyIconIsPublishedAndPopUpsGetNone) {
  const Hwnd main = make(WS_POPUP, 0, {100, 100, 400, 300});
  ASSERT_TRUE(set_window_icon(main, {{2, 1, {0xFFFF0000u, 0x800000FFu}}}));
  show_window(main, SW_SHOW);
  const Hwnd menu = make(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, {120, 120, 200, 200}, main);
  ASSERT_TRUE(set_window_icon(menu, {{1, 1, {0xFF00FF00u}}}));
  show_window(menu, SW_SHOWNOACTIVATE);
  pump();
  EXPECT_EQ(Words(property(xid(main), "_NET_WM_ICON")), (std::vector<uint32_t>{2, 1, 0xFFFF0000u, 0x800000FFu}));
  ASSERT_NE(xid(menu), 0u);
  EXPECT_TRUE(property(xid(menu), "_NET_WM_ICON").empty());
}

// Images the desktop could not read, or that are larger than an icon may
// be, are left out; the others stay.
TEST_F(X11WindowIconTest, BadImagesAreLeftOut) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 200});
  struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    size_t pixels;
  };
  const Case cases[] = {
      {"too few pixels", 2, 2, 3},
      {"too many pixels", 1, 1, 2},
      {"no width", 0, 1, 1},
      {"negative sides", -1, -1, 1},
      {"a side above the limit", kMaxWindowIconSide + 1, 1, kMaxWindowIconSide + 1},
  };
  const IconImage good{1, 1, {0xFF333333u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(set_window_icon(main, {good, {c.width, c.height, std::vector<uint32_t>(c.pixels, 0xFF7F7F7Fu)}}));
    const auto icon = get_window_icon(main);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->size(), 1u);
    EXPECT_EQ(icon->front().argb, good.argb);
  }
  ASSERT_TRUE(set_window_icon(main, {{kMaxWindowIconSide, 1, std::vector<uint32_t>(kMaxWindowIconSide, 0)}}));
  ASSERT_NE(get_window_icon(main), nullptr) << "the limit itself is allowed";
  ASSERT_TRUE(set_window_icon(main, {{0, 0, {}}}));
  EXPECT_EQ(get_window_icon(main), nullptr) << "nothing left is no icon";
}

}  // namespace
}  // namespace vq::win::x11::testing
