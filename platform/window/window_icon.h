// A top-level window's icon, which the desktop shows in its task bar and
// window switcher, in place of WM_SETICON: one image per size, the desktop
// picking the size it draws. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/win_types.h"

namespace vq::win {

struct IconImage {
  int32_t width = 0;
  int32_t height = 0;
  // Straight (not premultiplied) 0xAARRGGBB, rows from the top.
  std::vector<uint32_t> argb;
};

// The largest side an icon image may have: desktops draw icons far smaller,
// and the whole list travels in one window property.
inline constexpr int32_t kMaxWindowIconSide = 512;

// Replaces the window's icon (an empty list removes it); images with a side
// outside 1..kMaxWindowIconSide or a pixel count that does not match their
// size are left out. False for a stale handle.
bool set_window_icon(Hwnd hwnd, std::vector<IconImage> images);
// The window's icon; null when it has none or the handle is stale.
std::shared_ptr<const std::vector<IconImage>> get_window_icon(Hwnd hwnd);

}  // namespace vq::win
