#include "platform/window/x11/x11_icon_property.h"

#include <X11/Xatom.h>

#include <vector>

namespace vq::win::x11 {

void publish_window_icon(Display* display, Window window, Hwnd hwnd, std::shared_ptr<const WindowIconPixels>& shown) {
  std::shared_ptr<const WindowIconPixels> icon = window_icon_pixels(hwnd);
  if (icon == shown)
    return;
  shown = icon;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  if (!icon) {
    XDeleteProperty(display, window, property);
    return;
  }
  // Format 32 travels as longs in Xlib, whatever their size.
  std::vector<unsigned long> data;
  data.reserve(icon->argb.size() + 2);
  data.push_back(static_cast<unsigned long>(icon->width));
  data.push_back(static_cast<unsigned long>(icon->height));
  data.insert(data.end(), icon->argb.begin(), icon->argb.end());
  XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

}  // namespace vq::win::x11
