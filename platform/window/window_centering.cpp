#include "platform/window/window_centering.h"

#include <algorithm>

#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace vq::win {

Point centered_origin(Size size, const Rect& over, const Rect& work, WideWindowKeeps wide) {
  int32_t x = over.left + (over.width() - size.cx) / 2;
  int32_t y = over.top + (over.height() - size.cy) / 2;
  x = std::min(x, work.right - size.cx);
  if (x < work.left)
    x = wide == WideWindowKeeps::right_edge && size.cx > work.width() ? work.right - size.cx : work.left;
  y = std::max(work.top, std::min(y, work.bottom - size.cy));
  return Point{x, y};
}

bool center_window(Hwnd hwnd) {
  Rect rect;
  if (!get_window_rect(hwnd, &rect))
    return false;
  Hwnd owner = get_window(hwnd, GW_OWNER);
  if (owner && (!is_window_visible(owner) || is_iconic(owner)))
    owner = Hwnd{};
  MonitorInfo info;
  if (!get_monitor_info(monitor_from_window(owner ? owner : hwnd, MONITOR_DEFAULTTONEAREST), &info))
    info.work = info.monitor = rect;
  Rect over = info.work;
  if (owner)
    get_window_rect(owner, &over);
  const Point at = centered_origin(Size{rect.width(), rect.height()}, over, info.work);
  return set_window_pos(hwnd, Hwnd{}, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vq::win
