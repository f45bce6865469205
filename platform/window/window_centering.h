// Placing a top-level window in the middle of what it belongs to: its
// owner when the owner is visible and not minimised (then inside the work
// area of the owner's monitor), else the work area of the monitor the window
// is on. Size and z-order stay. The one centring rule of every program. Any
// thread (the window's own is best, as for any move).
#pragma once

#include "platform/window/win_types.h"

namespace vq::win {

// False for a stale window.
bool center_window(Hwnd hwnd);

// Which edge of a window wider than the work area stays on it. The top edge
// always wins over the bottom, so a title bar stays in reach.
enum class WideWindowKeeps { left_edge, right_edge };

// The top-left corner that centres a `size` over `over`, moved inside `work`
// as far as it fits: pulled left past the right edge, then pushed right past
// the left edge, unless `wide` keeps the right edge of a window wider than
// the work area (then its right edge is put at the work area's); likewise
// up, then down.
Point centered_origin(Size size, const Rect& over, const Rect& work, WideWindowKeeps wide = WideWindowKeeps::left_edge);

}  // namespace vq::win
