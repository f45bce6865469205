#include "platform/window/window_icon_pixels.h"

#include <map>
#include <mutex>

#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

// Kept apart from the window records, by handle: a handle is never reused
// with the same generation, so an entry of a destroyed window never answers
// for a new one; such entries are dropped at the next change.
struct IconTable {
  std::mutex mu;
  std::map<uint64_t, std::shared_ptr<const WindowIconPixels>> icons;
};

IconTable& table() {
  static IconTable* t = new IconTable;  // used until the process ends
  return *t;
}

void drop_stale_locked(IconTable& t) {
  for (auto it = t.icons.begin(); it != t.icons.end();)
    it = is_window(Hwnd{it->first}) ? std::next(it) : t.icons.erase(it);
}

}  // namespace

bool set_window_icon(Hwnd hwnd, int32_t width, int32_t height, std::span<const uint8_t> rgba) {
  if (!is_window(hwnd))
    return false;
  std::shared_ptr<WindowIconPixels> icon;
  if (width != 0 || height != 0 || !rgba.empty()) {
    if (width < 1 || height < 1 || width > kMaxWindowIconSide || height > kMaxWindowIconSide ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
      return false;
    icon = std::make_shared<WindowIconPixels>();
    icon->width = width;
    icon->height = height;
    icon->argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < icon->argb.size(); ++i) {
      const uint8_t* p = rgba.data() + i * 4;
      icon->argb[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  {
    IconTable& t = table();
    std::lock_guard held(t.mu);
    drop_stale_locked(t);
    if (icon)
      t.icons[hwnd.value] = std::move(icon);
    else
      t.icons.erase(hwnd.value);
  }
  detail::notify_backend_changed(hwnd);
  return true;
}

std::shared_ptr<const WindowIconPixels> window_icon_pixels(Hwnd hwnd) {
  if (!is_window(hwnd))
    return nullptr;
  IconTable& t = table();
  std::lock_guard held(t.mu);
  auto it = t.icons.find(hwnd.value);
  return it == t.icons.end() ? nullptr : it->second;
}

}  // namespace vq::win
