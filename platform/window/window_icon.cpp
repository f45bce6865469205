#include "platform/window/window_icon.h"

#include <algorithm>

#include "platform/window/window_system.h"

namespace vq::win {

bool set_window_icon(Hwnd hwnd, std::vector<IconImage> images) {
  std::erase_if(images, [](const IconImage& i) {
    return i.width <= 0 || i.height <= 0 || i.width > kMaxWindowIconSide || i.height > kMaxWindowIconSide ||
           i.argb.size() != static_cast<size_t>(i.width) * static_cast<size_t>(i.height);
  });
  auto icon = images.empty() ? nullptr : std::make_shared<const std::vector<IconImage>>(std::move(images));
  {
    auto held = detail::lock();
    detail::WindowRecord* w = detail::find_or_fail_locked(hwnd);
    if (!w)
      return false;
    w->icon = std::move(icon);
  }
  detail::notify_backend_changed(hwnd);
  return true;
}

std::shared_ptr<const std::vector<IconImage>> get_window_icon(Hwnd hwnd) {
  auto held = detail::lock();
  const detail::WindowRecord* w = detail::find_locked(hwnd);
  return w ? w->icon : nullptr;
}

}  // namespace vq::win
