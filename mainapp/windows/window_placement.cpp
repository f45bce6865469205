#include "mainapp/windows/window_placement.h"

#include <algorithm>

#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

using namespace vq::win;

void CenterWindow(Hwnd hwnd) {
  Rect window;
  if (!get_window_rect(hwnd, &window))
    return;
  const Hwnd owner = get_window(hwnd, GW_OWNER);
  MonitorInfo monitor;
  if (!get_monitor_info(monitor_from_window(owner ? owner : hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
    return;
  Rect around = monitor.work;
  if (owner && is_window_visible(owner) && !is_iconic(owner))
    get_window_rect(owner, &around);
  const Rect& work = monitor.work;
  int32_t x = around.left + (around.width() - window.width()) / 2;
  int32_t y = around.top + (around.height() - window.height()) / 2;
  x = std::max(work.left, std::min(x, work.right - window.width()));
  y = std::max(work.top, std::min(y, work.bottom - window.height()));
  set_window_pos(hwnd, Hwnd{}, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
