// _NET_WM_ICON: the window's icon images for the task bar and the window
// switcher, as CARDINALs (width, height, then the ARGB pixels), which Xlib
// takes as longs.
#include <X11/Xatom.h>

#include <vector>

#include "platform/window/x11/x11_window_record.h"

namespace vq::win::x11 {

void set_icon_property(Display* display, Window window, const std::vector<IconImage>* images) {
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  if (images == nullptr || images->empty()) {
    XDeleteProperty(display, window, property);
    return;
  }
  std::vector<long> data;
  for (const IconImage& image : *images) {
    data.push_back(image.width);
    data.push_back(image.height);
    for (const uint32_t pixel : image.argb)
      data.push_back(static_cast<long>(pixel));
  }
  XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

}  // namespace vq::win::x11
