// Placing the account service's windows: centring on an owner or on the
// window's own place, always inside the work area of the monitor nearest to
// it, and the window's taskbar identity. Main thread, like any window call.
#pragma once

#include <string_view>

#include "platform/window/win_types.h"

// A width x height rectangle centred on `over`, then moved into `work`:
// past the right edge it moves left to it, and past the left edge it moves
// right to it unless it is wider than the work area (then its right edge
// stays at the work area's); the bottom is pulled up into the work area,
// then the top pushed down into it.
vq::win::Rect CentredInWorkArea(int32_t width, int32_t height, const vq::win::Rect& over, const vq::win::Rect& work);

// `window` keeps its size and is centred on `owner`, inside the work area of
// the monitor nearest to the owner.
void CenterWindowOnOwner(vq::win::Hwnd window, vq::win::Hwnd owner);
// `window` takes the new size, centred on where it is now, inside the work
// area of its nearest monitor; false for a stale window.
bool ResizeCentred(vq::win::Hwnd window, int32_t width, int32_t height);
// The window exists and stays above others (WS_EX_TOPMOST).
bool IsTopmostWindow(vq::win::Hwnd window);
// The identity the task bar groups the window by (platform/window/window_app_id.h).
// The main program's common helper of this name leaves the identity as it is;
// this one, for the account service's windows, is kept apart by its namespace.
namespace login {
bool SetWindowAppUserModelId(vq::win::Hwnd window, std::u16string_view app_model_id);
}  // namespace login
