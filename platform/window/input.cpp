#include "platform/window/input.h"

#include "platform/window/backend.h"
#include "platform/window/errors.h"
#include "platform/window/message_ids.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

using detail::lock;
using detail::sys;
using detail::WindowRecord;

constexpr uint32_t kDefaultHoverMs = 400;

// Focus only stays inside the active window.
void drop_focus_outside_active() {
  bool drop = false;
  {
    auto held = lock();
    drop = sys().focus && detail::top_level_of_locked(sys().focus) != sys().active;
  }
  if (drop)
    set_focus(Hwnd{});
}

int16_t key_state_value(uint8_t state) { return static_cast<int16_t>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01)); }

}  // namespace

namespace detail {

Hwnd activate(Hwnd top, uint32_t how) {
  Hwnd old;
  bool minimized = false;
  {
    auto held = lock();
    WindowRecord* w = top ? find_locked(top) : nullptr;
    if (top && (!w || w->message_only || (w->style & WS_CHILD) || w->destroying))
      return sys().active;
    old = sys().active;
    if (old == top)
      return old;
    sys().active = top;
    if (w) {
      place_in_z_order_locked(*w, HWND_TOP);
      minimized = w->minimized;
    }
  }
  if (old) {
    send_to_window(old, WM_NCACTIVATE, 0, 0);
    send_to_window(old, WM_ACTIVATE, WA_INACTIVE, to_lparam(top));
  }
  if (top) {
    notify_backend_changed(top);
    send_to_window(top, WM_NCACTIVATE, 1, 0);
    send_to_window(top, WM_ACTIVATE, make_wparam(how, minimized ? 1 : 0), to_lparam(old));
  }
  drop_focus_outside_active();
  return old;
}

void deactivate_if_active(Hwnd h) {
  Hwnd next;
  {
    auto held = lock();
    if (sys().active != h)
      return;
    const WindowRecord* w = find_locked(h);
    const WindowRecord* owner = w ? find_locked(w->owner) : nullptr;
    if (owner && is_visible_locked(*owner) && !owner->minimized && !owner->destroying &&
        !(owner->style & WS_DISABLED)) {
      next = owner->handle;
    }
  }
  activate(next, WA_ACTIVE);
}

void release_input_in(Hwnd h) {
  bool drop_focus = false;
  bool drop_capture = false;
  {
    auto held = lock();
    drop_focus = sys().focus && in_subtree_locked(h, sys().focus);
    drop_capture = sys().capture && in_subtree_locked(h, sys().capture);
  }
  if (drop_capture)
    release_capture();
  if (drop_focus)
    set_focus(Hwnd{});
}

void notify_backend_changed(Hwnd h) {
  Backend* backend = nullptr;
  {
    auto held = lock();
    backend = sys().backend;
  }
  if (backend)
    backend->on_window_changed(h);
}

}  // namespace detail

Hwnd set_focus(Hwnd hwnd) {
  Hwnd previous;
  Hwnd top;
  {
    auto held = lock();
    previous = sys().focus;
    if (hwnd) {
      const WindowRecord* w = detail::find_locked(hwnd);
      if (!w) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return Hwnd{};
      }
      if ((w->style & WS_DISABLED) || !detail::is_visible_locked(*w) || w->message_only)
        return Hwnd{};
      if (previous == hwnd)
        return previous;
      top = detail::top_level_of_locked(hwnd);
    }
  }
  if (top && get_active_window() != top)
    detail::activate(top, WA_ACTIVE);
  Hwnd losing;
  {
    auto held = lock();
    if (hwnd && !detail::find_locked(hwnd))
      return Hwnd{};
    losing = sys().focus;
    if (losing == hwnd)
      return previous;
    sys().focus = hwnd;
  }
  if (losing)
    detail::send_to_window(losing, WM_KILLFOCUS, to_wparam(hwnd), 0);
  bool still = false;
  {
    auto held = lock();
    still = hwnd && sys().focus == hwnd;
  }
  if (still)
    detail::send_to_window(hwnd, WM_SETFOCUS, to_wparam(losing), 0);
  return previous;
}

Hwnd get_focus() {
  auto held = lock();
  return sys().focus;
}

Hwnd set_active_window(Hwnd hwnd) {
  Hwnd top;
  {
    auto held = lock();
    top = detail::top_level_of_locked(hwnd);
    if (hwnd && !top) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return Hwnd{};
    }
  }
  return detail::activate(top, WA_ACTIVE);
}

Hwnd get_active_window() {
  auto held = lock();
  return sys().active;
}

bool set_foreground_window(Hwnd hwnd) {
  if (!hwnd)
    return false;
  set_active_window(hwnd);
  return get_active_window() == hwnd;
}

Hwnd get_foreground_window() { return get_active_window(); }

Hwnd set_capture(Hwnd hwnd) {
  Hwnd old;
  {
    auto held = lock();
    if (!detail::find_locked(hwnd)) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return Hwnd{};
    }
    old = sys().capture;
    sys().capture = hwnd;
  }
  if (old && old != hwnd)
    detail::send_to_window(old, WM_CAPTURECHANGED, 0, to_lparam(hwnd));
  return old;
}

bool release_capture() {
  Hwnd old;
  {
    auto held = lock();
    old = sys().capture;
    sys().capture = Hwnd{};
    if (WindowRecord* w = detail::find_locked(old); w && w->queue->size_move)
      w->queue->size_move.reset();
  }
  if (old)
    detail::send_to_window(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

Hwnd get_capture() {
  auto held = lock();
  return sys().capture;
}

int16_t get_key_state(uint32_t vk) {
  auto held = lock();
  return key_state_value(sys().key_state[vk & 0xFF]);
}

int16_t get_async_key_state(uint32_t vk) {
  auto held = lock();
  return key_state_value(sys().async_key_state[vk & 0xFF]);
}

bool track_mouse_event(const TrackMouseEvent& request) {
  auto held = lock();
  WindowRecord* w = detail::find_locked(request.hwnd);
  if (!w) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const uint32_t kinds = request.flags & (TME_HOVER | TME_LEAVE);
  if (request.flags & TME_CANCEL) {
    w->track_flags &= ~kinds;
    return true;
  }
  const bool over = detail::window_at_locked(sys().cursor_pos) == request.hwnd;
  if ((kinds & TME_LEAVE) && !over) {
    // Asked while the cursor is already elsewhere: the leave is due at once.
    detail::QueuedMessage m;
    m.msg = detail::stamp(request.hwnd, WM_MOUSELEAVE, 0, 0);
    detail::enqueue_locked(*w->queue, std::move(m));
  } else if (kinds & TME_LEAVE) {
    w->track_flags |= TME_LEAVE;
  }
  if (kinds & TME_HOVER) {
    const uint32_t ms = request.hover_time == HOVER_DEFAULT ? kDefaultHoverMs : request.hover_time;
    w->track_flags |= TME_HOVER;
    w->hover_time = std::chrono::milliseconds(ms);
    w->hover_due = current_clock().now() + w->hover_time;
    w->hover_anchor = sys().cursor_pos;
    w->queue->wake();
  }
  return true;
}

bool set_ime_composition_spot(Hwnd hwnd, Point client) {
  Backend* backend = nullptr;
  {
    auto held = lock();
    if (!detail::find_locked(hwnd))
      return false;
    backend = sys().backend;
  }
  if (backend)
    backend->set_ime_spot(hwnd, client);
  return true;
}

}  // namespace vq::win
