// The headless desktop's pictures: composited by cairo (headless_compositor),
// in a library of their own so a program that only needs the desktop's
// windows and messages (scanpipe) links no drawing library.
#include "platform/window/headless_desktop.h"

namespace vq::win {

Image HeadlessDesktop::capture_screen() const {
  const std::vector<WindowView> views = desktop_snapshot();
  Rect screen;
  for (const MonitorConfig& m : config_.monitors)
    screen = bounds_union(screen, m.bounds);
  std::lock_guard lock(mu_);
  std::vector<Layer> layers;
  for (const WindowView& v : views) {
    auto it = surfaces_.find(v.hwnd.value);
    if (it == surfaces_.end() || (it->second.layered && !it->second.has_image))
      continue;
    layers.push_back(Layer{v, &it->second.image, it->second.layered, it->second.constant_alpha});
  }
  return composite_desktop(screen, config_.desktop_color, layers);
}

Image HeadlessDesktop::capture_window(Hwnd hwnd) const {
  std::lock_guard lock(mu_);
  auto it = surfaces_.find(hwnd.value);
  return it == surfaces_.end() ? Image{} : it->second.image;
}

bool HeadlessDesktop::save_screen_png(const std::string& path) const { return write_png(capture_screen(), true, path); }

bool HeadlessDesktop::save_window_png(Hwnd hwnd, const std::string& path) const {
  bool layered = false;
  {
    std::lock_guard lock(mu_);
    auto it = surfaces_.find(hwnd.value);
    layered = it != surfaces_.end() && it->second.layered;
  }
  return write_png(capture_window(hwnd), !layered, path);
}

}  // namespace vq::win
