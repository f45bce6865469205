// Painting: the update area of a window, and putting finished frames on the
// screen. A window draws its whole content itself into a 32-bit premultiplied
// BGRA frame and presents it; a layered window hands over its whole image with
// a constant alpha instead. Any thread; WM_PAINT arrives on the window's own.
//
// The update area is kept as one bounding rectangle.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

namespace vq::win {

// Adds `rect` (client coordinates; null is the whole window) to the update
// area. Layered windows get no WM_PAINT for it; they read it with
// get_update_rect when they paint.
bool invalidate_rect(Hwnd hwnd, const Rect* rect, bool erase);
// Removes the update area when `rect` is null or covers it.
bool validate_rect(Hwnd hwnd, const Rect* rect);
// True when the update area is not empty; `rect` (may be null) receives it.
bool get_update_rect(Hwnd hwnd, Rect* rect, bool erase);
// Takes the update area into `ps` and empties it.
bool begin_paint(Hwnd hwnd, PaintStruct* ps);
bool end_paint(Hwnd hwnd, const PaintStruct* ps);
// Sends WM_PAINT at once when the update area is not empty.
bool update_window(Hwnd hwnd);

// Copies `area` (client coordinates) of the frame to the same place of the
// window; the frame's (0, 0) is the client origin.
bool present_frame(Hwnd hwnd, const FrameView& frame, const Rect& area);
// A WS_EX_LAYERED window's whole image, blended with `constant_alpha` over
// what lies below; a frame of another size resizes the window.
bool update_layered_window(Hwnd hwnd, const FrameView& frame, uint8_t constant_alpha);

}  // namespace vq::win
