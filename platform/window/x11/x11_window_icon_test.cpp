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

}  // namespace
}  // namespace vq::win::x11::testing
