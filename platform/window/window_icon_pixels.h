// A top-level window's icon for the desktop (task bar, window switcher), set
// from straight-alpha RGBA pixels. The layer keeps one picture per window;
// the X11 backend publishes it as _NET_WM_ICON, the headless backend ignores
// it. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/window/win_types.h"

namespace vq::win {

struct WindowIconPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;  // width * height, rows top first, 0xAARRGGBB
};

// The largest side an icon may have; larger pictures are refused.
inline constexpr int32_t kMaxWindowIconSide = 512;

// `rgba` holds width * height pixels of 4 bytes (R, G, B, A), rows top
// first. False, changing nothing, for a stale window, a side outside
// 1..kMaxWindowIconSide or a buffer of another size. An empty span with
// zero sizes removes the icon.
bool set_window_icon(Hwnd hwnd, int32_t width, int32_t height, std::span<const uint8_t> rgba);

// The window's icon, null when it has none. The same object until the icon
// changes, so a backend can tell whether it must publish it again.
std::shared_ptr<const WindowIconPixels> window_icon_pixels(Hwnd hwnd);

}  // namespace vq::win
