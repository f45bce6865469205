// Visibility, position, size, z-order and the minimised/maximised states.
#include <algorithm>

#include "platform/window/backend.h"
#include "platform/window/errors.h"
#include "platform/window/message_ids.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

using detail::lock;
using detail::sys;
using detail::WindowRecord;

bool topmost(Hwnd h) {
  const WindowRecord* w = detail::find_locked(h);
  return w && (w->ex_style & WS_EX_TOPMOST);
}

// Owned windows of a topmost owner are topmost too; the topmost band comes
// first; every owned window stands in front of its owner.
void normalize_top_level_locked() {
  auto& list = sys().top_level;
  for (Hwnd h : list) {
    WindowRecord* w = detail::find_locked(h);
    if (w && w->owner && topmost(w->owner))
      w->ex_style |= WS_EX_TOPMOST;
  }
  std::stable_partition(list.begin(), list.end(), topmost);
  for (size_t pass = 0; pass < list.size(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < list.size(); ++i) {
      const WindowRecord* w = detail::find_locked(list[i]);
      if (!w || !w->owner)
        continue;
      auto owner = std::find(list.begin(), list.end(), w->owner);
      if (owner == list.end() || owner - list.begin() > static_cast<ptrdiff_t>(i))
        continue;
      const Hwnd h = list[i];
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      list.insert(std::find(list.begin(), list.end(), w->owner), h);
      moved = true;
    }
    if (!moved)
      break;
  }
}

struct Visibility {
  bool was_visible = false;
  bool top_level = false;
};

Visibility visibility(Hwnd h) {
  auto held = lock();
  const WindowRecord* w = detail::find_locked(h);
  if (!w)
    return {};
  return Visibility{(w->style & WS_VISIBLE) != 0, !(w->style & WS_CHILD) && !w->message_only};
}

void make_visible(Hwnd h, bool send_show) {
  if (visibility(h).was_visible)
    return;
  if (send_show)
    detail::call_window_proc(h, WM_SHOWWINDOW, 1, 0);
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(h);
    if (!w)
      return;
    w->style |= WS_VISIBLE;
    detail::invalidate_locked(*w, nullptr, true);
  }
  detail::notify_backend_changed(h);
}

void hide(Hwnd h, bool send_show) {
  if (!visibility(h).was_visible)
    return;
  if (send_show)
    detail::call_window_proc(h, WM_SHOWWINDOW, 0, 0);
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(h);
    if (!w)
      return;
    w->style &= ~WS_VISIBLE;
  }
  detail::notify_backend_changed(h);
  detail::deactivate_if_active(h);
  detail::release_input_in(h);
}

void send_size(Hwnd h) {
  uint32_t kind = SIZE_RESTORED;
  Size size;
  {
    auto held = lock();
    const WindowRecord* w = detail::find_locked(h);
    if (!w)
      return;
    kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    if (!w->minimized)
      size = Size{w->rect.width(), w->rect.height()};
  }
  detail::call_window_proc(h, WM_SIZE, kind, make_lparam(size.cx, size.cy));
}

// The maximised rectangle: the work area of the nearest monitor, as the
// window's WM_GETMINMAXINFO answer adjusts it.
Rect maximized_rect(Hwnd h) {
  MonitorInfo info;
  get_monitor_info(monitor_from_window(h, MONITOR_DEFAULTTONEAREST), &info);
  const Rect virt{get_system_metrics(SM_XVIRTUALSCREEN), get_system_metrics(SM_YVIRTUALSCREEN),
                  get_system_metrics(SM_CXVIRTUALSCREEN), get_system_metrics(SM_CYVIRTUALSCREEN)};
  MinMaxInfo mmi;
  mmi.max_size = Point{info.work.width(), info.work.height()};
  mmi.max_position = Point{info.work.left - info.monitor.left, info.work.top - info.monitor.top};
  mmi.max_track_size = Point{virt.right, virt.bottom};
  detail::call_window_proc(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&mmi));
  const int32_t cx =
      std::clamp(mmi.max_size.x, mmi.min_track_size.x, std::max(mmi.min_track_size.x, mmi.max_track_size.x));
  const int32_t cy =
      std::clamp(mmi.max_size.y, mmi.min_track_size.y, std::max(mmi.min_track_size.y, mmi.max_track_size.y));
  const int32_t x = info.monitor.left + mmi.max_position.x;
  const int32_t y = info.monitor.top + mmi.max_position.y;
  return Rect{x, y, x + cx, y + cy};
}

void maximize(Hwnd h) {
  const Rect target = maximized_rect(h);
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(h);
    if (!w)
      return;
    if (!w->maximized && !w->minimized)
      w->normal_rect = w->rect;
    w->minimized = false;
    w->maximized = true;
    w->rect = target;
    detail::invalidate_locked(*w, nullptr, true);
  }
  detail::notify_backend_changed(h);
  detail::call_window_proc(h, WM_MOVE, 0, make_lparam(target.left, target.top));
  send_size(h);
}

void minimize(Hwnd h) {
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(h);
    if (!w || w->minimized)
      return;
    if (!w->maximized)
      w->normal_rect = w->rect;
    w->minimized = true;
  }
  detail::notify_backend_changed(h);
  detail::deactivate_if_active(h);
  detail::release_input_in(h);
  send_size(h);
}

void restore(Hwnd h) {
  bool moved = false;
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(h);
    if (!w)
      return;
    if (w->minimized) {
      w->minimized = false;  // a maximised window minimised comes back maximised
    } else if (w->maximized) {
      w->maximized = false;
      w->rect = w->normal_rect;
      moved = true;
    } else {
      return;
    }
    detail::invalidate_locked(*w, nullptr, true);
  }
  detail::notify_backend_changed(h);
  if (moved) {
    Rect r;
    get_window_rect(h, &r);
    detail::call_window_proc(h, WM_MOVE, 0, make_lparam(r.left, r.top));
  }
  send_size(h);
}

}  // namespace

namespace detail {

void place_in_z_order_locked(WindowRecord& w, Hwnd insert_after) {
  if (w.message_only)
    return;
  auto& list = siblings_locked(w);
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
  const bool top_level = !(w.style & WS_CHILD);
  auto band_top = [&] { return top_level ? std::find_if_not(list.begin(), list.end(), topmost) : list.begin(); };
  if (insert_after == HWND_TOPMOST) {
    if (top_level)
      w.ex_style |= WS_EX_TOPMOST;
    list.insert(list.begin(), w.handle);
  } else if (insert_after == HWND_NOTOPMOST) {
    w.ex_style &= ~WS_EX_TOPMOST;
    list.insert(band_top(), w.handle);
  } else if (insert_after == HWND_BOTTOM) {
    w.ex_style &= ~WS_EX_TOPMOST;
    list.push_back(w.handle);
  } else if (insert_after == HWND_TOP) {
    list.insert((w.ex_style & WS_EX_TOPMOST) ? list.begin() : band_top(), w.handle);
  } else {
    auto anchor = std::find(list.begin(), list.end(), insert_after);
    list.insert(anchor == list.end() ? band_top() : anchor + 1, w.handle);
  }
  if (top_level)
    normalize_top_level_locked();
}

}  // namespace detail

bool show_window(Hwnd hwnd, int32_t command) {
  const Visibility before = visibility(hwnd);
  if (!is_window(hwnd)) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  bool activate = before.top_level;
  switch (command) {
    case SW_HIDE: hide(hwnd, true); return before.was_visible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      make_visible(hwnd, true);
      minimize(hwnd);
      return before.was_visible;
    case SW_MAXIMIZE:
      make_visible(hwnd, true);
      maximize(hwnd);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      make_visible(hwnd, true);
      restore(hwnd);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      make_visible(hwnd, true);
      activate = false;
      break;
    default: make_visible(hwnd, true); break;
  }
  if (activate)
    detail::activate(hwnd, WA_ACTIVE);
  return before.was_visible;
}

bool set_window_pos(Hwnd hwnd, Hwnd insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  bool moved = false;
  bool sized = false;
  bool top_level = false;
  Rect now;
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(hwnd);
    if (!w) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    Rect r = w->rect;
    if (!(flags & SWP_NOMOVE))
      r = offset(r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE))
      r = Rect{r.left, r.top, r.left + std::max(cx, 0), r.top + std::max(cy, 0)};
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = r.width() != w->rect.width() || r.height() != w->rect.height();
    w->rect = r;
    if (!w->maximized && !w->minimized)
      w->normal_rect = r;
    if (sized && !(flags & SWP_NOREDRAW))
      detail::invalidate_locked(*w, nullptr, true);
    if (!(flags & SWP_NOZORDER))
      detail::place_in_z_order_locked(*w, insert_after);
    top_level = !(w->style & WS_CHILD) && !w->message_only;
    now = r;
  }
  if (flags & SWP_HIDEWINDOW)
    hide(hwnd, false);
  if (flags & SWP_SHOWWINDOW)
    make_visible(hwnd, false);
  detail::notify_backend_changed(hwnd);
  if (moved)
    detail::call_window_proc(hwnd, WM_MOVE, 0, make_lparam(now.left, now.top));
  if (sized)
    send_size(hwnd);
  if (top_level && !(flags & SWP_NOACTIVATE) && is_window_visible(hwnd))
    detail::activate(hwnd, WA_ACTIVE);
  return true;
}

bool move_window(Hwnd hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  return set_window_pos(hwnd, Hwnd{}, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

bool get_window_rect(Hwnd hwnd, Rect* screen) {
  auto held = lock();
  const WindowRecord* w = detail::find_locked(hwnd);
  if (!w || screen == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *screen = detail::screen_rect_locked(*w);
  return true;
}

bool get_client_rect(Hwnd hwnd, Rect* client) {
  auto held = lock();
  const WindowRecord* w = detail::find_locked(hwnd);
  if (!w || client == nullptr) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *client = w->minimized ? Rect{} : Rect{0, 0, w->rect.width(), w->rect.height()};
  return true;
}

int32_t map_window_points(Hwnd from, Hwnd to, Point* points, uint32_t count) {
  Point a;
  Point b;
  {
    auto held = lock();
    const WindowRecord* wf = from ? detail::find_locked(from) : nullptr;
    const WindowRecord* wt = to ? detail::find_locked(to) : nullptr;
    if ((from && !wf) || (to && !wt)) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (wf)
      a = detail::screen_origin_locked(*wf);
    if (wt)
      b = detail::screen_origin_locked(*wt);
  }
  const int32_t dx = a.x - b.x;
  const int32_t dy = a.y - b.y;
  for (uint32_t i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int32_t>(make_lparam(dx, dy));
}

bool client_to_screen(Hwnd hwnd, Point* point) {
  if (!is_window(hwnd) || point == nullptr)
    return false;
  map_window_points(hwnd, Hwnd{}, point, 1);
  return true;
}

bool screen_to_client(Hwnd hwnd, Point* point) {
  if (!is_window(hwnd) || point == nullptr)
    return false;
  map_window_points(Hwnd{}, hwnd, point, 1);
  return true;
}

bool is_iconic(Hwnd hwnd) {
  auto held = lock();
  const WindowRecord* w = detail::find_locked(hwnd);
  return w && w->minimized;
}

bool is_zoomed(Hwnd hwnd) {
  auto held = lock();
  const WindowRecord* w = detail::find_locked(hwnd);
  return w && w->maximized && !w->minimized;
}

}  // namespace vq::win
