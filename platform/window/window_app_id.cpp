#include "platform/window/window_app_id.h"

#include <map>
#include <mutex>

#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

// Kept apart from the window records, by handle: a handle is never given
// out twice, so an entry of a destroyed window never answers for a new one;
// such entries are dropped at the next change.
struct AppIdTable {
  std::mutex mu;
  std::map<uint64_t, std::u16string> ids;
};

AppIdTable& table() {
  static AppIdTable* t = new AppIdTable;  // used until the process ends
  return *t;
}

}  // namespace

bool set_window_app_id(Hwnd hwnd, std::u16string_view app_id) {
  if (!is_window(hwnd))
    return false;
  {
    AppIdTable& t = table();
    std::lock_guard held(t.mu);
    std::erase_if(t.ids, [](const auto& entry) { return !is_window(Hwnd{entry.first}); });
    if (app_id.empty())
      t.ids.erase(hwnd.value);
    else
      t.ids[hwnd.value] = std::u16string(app_id);
  }
  detail::notify_backend_changed(hwnd);
  return true;
}

std::u16string window_app_id(Hwnd hwnd) {
  if (!is_window(hwnd))
    return {};
  AppIdTable& t = table();
  std::lock_guard held(t.mu);
  const auto it = t.ids.find(hwnd.value);
  return it == t.ids.end() ? std::u16string(kDefaultWindowAppId) : it->second;
}

}  // namespace vq::win
