// Placing a top-level window in the middle of what it belongs to: its
// owner when the owner is visible, else the work area of the monitor it is
// on; either way kept inside that monitor's work area. Size and z-order
// stay. Any thread (the window's own is best, as for any move).
#pragma once

#include "platform/window/win_types.h"

namespace vq::win {

// False for a stale window.
bool center_window(Hwnd hwnd);

// The top-left corner that centres a `size` over `over`, moved inside `work`
// as far as it fits (the left and top edges win when it does not).
Point centered_origin(Size size, const Rect& over, const Rect& work);

}  // namespace vq::win
