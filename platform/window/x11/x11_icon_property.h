// Internal to the X11 backend: a managed window's icon as _NET_WM_ICON.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "platform/window/win_types.h"
#include "platform/window/window_icon_pixels.h"

namespace vq::win::x11 {

// Publishes the layer's icon of `hwnd` on `window` when it is not the one
// `shown` holds (then `shown` becomes it); no icon removes the property.
// Backend lock held.
void publish_window_icon(Display* display, Window window, Hwnd hwnd, std::shared_ptr<const WindowIconPixels>& shown);

}  // namespace vq::win::x11
