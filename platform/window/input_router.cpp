// Raw input: routing at injection, cooking into window messages at retrieval.
#include "platform/window/input_router.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/window/hit_test_codes.h"
#include "platform/window/input.h"
#include "platform/window/keyboard_layout.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/screen.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace vq::win {
namespace {

using detail::lock;
using detail::MouseAction;
using detail::QueuedKind;
using detail::QueuedMessage;
using detail::RawMouse;
using detail::sys;
using detail::WindowRecord;

constexpr int32_t kHoverSlop = 2;  // half the hover rectangle

uint32_t button_vk(MouseButton b) {
  return b == MouseButton::left ? VK_LBUTTON : b == MouseButton::right ? VK_RBUTTON : VK_MBUTTON;
}

// Down, up and double-click messages of one button are consecutive ids.
uint32_t mouse_message(MouseAction action, MouseButton button, bool client, bool double_click) {
  if (action == MouseAction::wheel)
    return WM_MOUSEWHEEL;
  if (action == MouseAction::move)
    return client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
  const uint32_t base = client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN;
  const uint32_t step = action == MouseAction::up ? 1 : double_click ? 2 : 0;
  return base + static_cast<uint32_t>(button) * 3 + step;
}

void set_key_locked(std::array<uint8_t, 256>& state, uint32_t vk, bool down) {
  uint8_t& s = state[vk & 0xFF];
  if (down && !(s & 0x80))
    s ^= 0x01;  // toggles flip on each press
  s = down ? (s | 0x80) : (s & ~0x80);
}

// Left and right variants also move their generic key.
void set_key_with_generic_locked(std::array<uint8_t, 256>& state, uint32_t vk, bool down) {
  set_key_locked(state, vk, down);
  if (vk == VK_LSHIFT || vk == VK_RSHIFT)
    set_key_locked(state, VK_SHIFT, down);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL)
    set_key_locked(state, VK_CONTROL, down);
  if (vk == VK_LMENU || vk == VK_RMENU)
    set_key_locked(state, VK_MENU, down);
}

WParam mouse_key_flags_locked() {
  const auto& k = sys().key_state;
  WParam flags = 0;
  if (k[VK_LBUTTON] & 0x80)
    flags |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80)
    flags |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80)
    flags |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80)
    flags |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80)
    flags |= MK_CONTROL;
  return flags;
}

void post_leave_locked(WindowRecord& w) {
  w.track_flags &= ~(TME_LEAVE | TME_HOVER);
  QueuedMessage m;
  m.msg = detail::stamp(w.handle, WM_MOUSELEAVE, 0, 0);
  detail::enqueue_locked(*w.queue, std::move(m));
}

// Leave tracking ends for every window the cursor is no longer over; hover
// timing restarts when the cursor leaves the hover rectangle.
void track_cursor_locked(Hwnd target, Point screen) {
  detail::for_each_window_locked([&](WindowRecord& w) {
    if ((w.track_flags & TME_LEAVE) && w.handle != target)
      post_leave_locked(w);
    if ((w.track_flags & TME_HOVER) && w.handle == target &&
        (std::abs(screen.x - w.hover_anchor.x) > kHoverSlop || std::abs(screen.y - w.hover_anchor.y) > kHoverSlop)) {
      w.hover_anchor = screen;
      w.hover_due = current_clock().now() + w.hover_time;
    }
  });
}

void inject_mouse(const RawMouse& raw) {
  auto held = lock();
  auto& s = sys();
  s.cursor_pos = raw.screen;
  if (raw.action == MouseAction::down || raw.action == MouseAction::up) {
    set_key_locked(s.async_key_state, button_vk(raw.button), raw.action == MouseAction::down);
  }
  const Hwnd target = detail::find_locked(s.capture) ? s.capture : detail::window_at_locked(raw.screen);
  track_cursor_locked(target, raw.screen);
  WindowRecord* w = detail::find_locked(target);
  if (raw.action == MouseAction::down || raw.action == MouseAction::up) {
    Hwnd& pressed_in = s.pressed_in[static_cast<size_t>(raw.button)];
    const Hwnd press = std::exchange(pressed_in, raw.action == MouseAction::down ? target : Hwnd{});
    // The window the press went to is gone (a box that closed on the
    // press): its release is nobody else's.
    if (raw.action == MouseAction::up && press && !detail::find_locked(press))
      return;
  }
  // A disabled window swallows the mouse instead of passing it on.
  if (!w || (w->style & WS_DISABLED))
    return;
  QueuedMessage m;
  m.kind = QueuedKind::mouse;
  m.msg = detail::stamp(target, mouse_message(raw.action, raw.button, true, false), 0, 0);
  m.mouse = raw;
  detail::enqueue_locked(*w->queue, std::move(m));
}

bool is_double_click_locked(detail::ThreadQueue& q, const QueuedMessage& m, bool client, bool class_wants_double,
                            int32_t slop) {
  detail::ClickMemory& last = q.last_click;
  const bool eligible = client ? class_wants_double : true;  // non-client double clicks need no class style
  const bool hit = eligible && last.valid && last.hwnd == m.msg.hwnd && last.button == m.mouse.button &&
                   last.client == client && m.msg.time - last.time <= get_double_click_time() &&
                   std::abs(m.mouse.screen.x - last.screen.x) <= slop &&
                   std::abs(m.mouse.screen.y - last.screen.y) <= slop;
  if (hit) {
    last.valid = false;  // a third press starts over
  } else {
    last = detail::ClickMemory{true, m.msg.hwnd, m.mouse.button, client, m.mouse.screen, m.msg.time};
  }
  return hit;
}

// Applies a cursor move to the caption drag or border resize in progress.
void track_size_move(const detail::SizeMove& sm, const RawMouse& raw) {
  if (raw.action == MouseAction::up && raw.button == MouseButton::left) {
    release_capture();
    send_message(sm.hwnd, WM_EXITSIZEMOVE, 0, 0);
    return;
  }
  if (raw.action != MouseAction::move)
    return;
  const int32_t dx = raw.screen.x - sm.start_cursor.x;
  const int32_t dy = raw.screen.y - sm.start_cursor.y;
  Rect r = sm.start_rect;
  if (sm.hit == HTCAPTION) {
    r = offset(r, dx, dy);
  } else {
    const bool left = sm.hit == HTLEFT || sm.hit == HTTOPLEFT || sm.hit == HTBOTTOMLEFT;
    const bool right = sm.hit == HTRIGHT || sm.hit == HTTOPRIGHT || sm.hit == HTBOTTOMRIGHT;
    const bool top = sm.hit == HTTOP || sm.hit == HTTOPLEFT || sm.hit == HTTOPRIGHT;
    const bool bottom = sm.hit == HTBOTTOM || sm.hit == HTBOTTOMLEFT || sm.hit == HTBOTTOMRIGHT;
    auto clamp_size = [](int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, std::max(lo, hi)); };
    const int32_t w = clamp_size(r.width() + (right ? dx : left ? -dx : 0), sm.min_track.x, sm.max_track.x);
    const int32_t h = clamp_size(r.height() + (bottom ? dy : top ? -dy : 0), sm.min_track.y, sm.max_track.y);
    if (left)
      r.left = r.right - w;
    else
      r.right = r.left + w;
    if (top)
      r.top = r.bottom - h;
    else
      r.bottom = r.top + h;
  }
  set_window_pos(sm.hwnd, Hwnd{}, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<Msg> cook_mouse(const QueuedMessage& m) {
  const Hwnd h = m.msg.hwnd;
  const RawMouse& raw = m.mouse;
  const auto& q = detail::current_queue();
  bool captured = false;
  bool class_wants_double = false;
  Point origin;
  std::optional<detail::SizeMove> size_move;
  {
    auto held = lock();
    const WindowRecord* w = detail::find_locked(h);
    if (!w)
      return std::nullopt;
    captured = sys().capture == h;
    class_wants_double = (w->cls->style & CS_DBLCLKS) != 0;
    origin = detail::screen_origin_locked(*w);
    size_move = q->size_move;
    if (raw.action == MouseAction::down || raw.action == MouseAction::up) {
      set_key_locked(sys().key_state, button_vk(raw.button), raw.action == MouseAction::down);
    }
  }
  if (size_move && size_move->hwnd == h) {
    track_size_move(*size_move, raw);
    return std::nullopt;
  }
  if (raw.action == MouseAction::wheel) {
    auto held = lock();
    return detail::stamp(h, WM_MOUSEWHEEL,
                         make_wparam(static_cast<uint32_t>(mouse_key_flags_locked()), raw.wheel_delta),
                         point_to_lparam(raw.screen));
  }
  int32_t hit = HTCLIENT;
  if (!captured)
    hit = static_cast<int32_t>(detail::send_to_window(h, WM_NCHITTEST, 0, point_to_lparam(raw.screen)));
  // Pass-through and error answers are not routed to the windows below.
  if (hit == HTTRANSPARENT || hit == HTERROR)
    return std::nullopt;
  const bool client = hit == HTCLIENT;
  bool double_click = false;
  if (raw.action == MouseAction::down) {
    const int32_t slop = get_system_metrics(SM_CXDOUBLECLK) / 2;
    auto held = lock();
    double_click = is_double_click_locked(*q, m, client, class_wants_double, slop);
  }
  const uint32_t id = mouse_message(raw.action, raw.button, client, double_click);
  if (!captured) {
    detail::send_to_window(h, WM_SETCURSOR, to_wparam(h), make_lparam(hit, static_cast<int32_t>(id)));
    if (raw.action == MouseAction::down) {
      const Hwnd top = [&] {
        auto held = lock();
        return detail::top_level_of_locked(h);
      }();
      if (top && top != get_active_window()) {
        const LResult r =
            detail::send_to_window(h, WM_MOUSEACTIVATE, to_wparam(top), make_lparam(hit, static_cast<int32_t>(id)));
        if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
          detail::activate(top, WA_CLICKACTIVE);
        if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
          return std::nullopt;
      }
    }
  }
  auto held = lock();
  WindowRecord* w = detail::find_locked(h);
  if (!w)
    return std::nullopt;
  if (!client && (w->track_flags & TME_LEAVE))
    post_leave_locked(*w);
  if (client) {
    return detail::stamp(h, id, mouse_key_flags_locked(),
                         make_lparam(raw.screen.x - origin.x, raw.screen.y - origin.y));
  }
  return detail::stamp(h, id, static_cast<WParam>(hit), point_to_lparam(raw.screen));
}

std::optional<Msg> cook_key(const QueuedMessage& m) {
  auto held = lock();
  auto& s = sys();
  const uint32_t vk = m.key.vk;
  const bool was_down = (s.key_state[vk & 0xFF] & 0x80) != 0;
  set_key_with_generic_locked(s.key_state, vk, m.key.down);
  if (m.key.down)
    detail::current_queue()->typed_by_last_key = m.key.typed;
  // Keys go to the focus when it is on this thread; with no focus at all they
  // reach the window they were routed to as system keys.
  const WindowRecord* focus = detail::find_locked(s.focus);
  Hwnd target = (focus && focus->queue == detail::current_queue()) ? s.focus : m.msg.hwnd;
  if (!detail::find_locked(target))
    return std::nullopt;
  const bool alt = (s.key_state[VK_MENU] & 0x80) != 0;
  const bool ctrl = (s.key_state[VK_CONTROL] & 0x80) != 0;
  const bool system = !focus || (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
  const uint32_t id = m.key.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  uint32_t bits = 1 | map_virtual_key(vk, MAPVK_VK_TO_VSC) << 16;
  if (is_extended_key(vk))
    bits |= 1u << 24;
  if (alt)
    bits |= 1u << 29;
  if (was_down || !m.key.down)
    bits |= 1u << 30;
  if (!m.key.down)
    bits |= 1u << 31;
  return detail::stamp(target, id, vk, static_cast<LParam>(bits));
}

void inject_raw_key_locked(detail::RawKey key) {
  const uint32_t vk = key.vk;
  const bool down = key.down;
  auto& s = sys();
  set_key_with_generic_locked(s.async_key_state, vk, down);
  const Hwnd target = detail::find_locked(s.focus) ? s.focus : s.active;
  WindowRecord* w = detail::find_locked(target);
  if (!w)
    return;
  QueuedMessage m;
  m.kind = QueuedKind::key;
  m.msg = detail::stamp(target, down ? WM_KEYDOWN : WM_KEYUP, vk, 0);
  m.key = std::move(key);
  detail::enqueue_locked(*w->queue, std::move(m));
}

void inject_raw_key(detail::RawKey key) {
  auto held = lock();
  inject_raw_key_locked(std::move(key));
}

// One modifier brought in line with the display's word: a release the layer
// missed is queued in its place, so keys queued before it still see the
// modifier down; a press it missed only marks the key held.
void sync_modifier_locked(uint32_t generic, uint32_t left, uint32_t right, bool held) {
  auto& s = sys();
  if (((s.async_key_state[generic] & 0x80) != 0) == held)
    return;
  if (held) {
    set_key_locked(s.async_key_state, generic, true);
    set_key_locked(s.key_state, generic, true);
    return;
  }
  for (uint32_t side : {left, right}) {
    set_key_locked(s.async_key_state, side, false);
    set_key_locked(s.key_state, side, false);
  }
  inject_raw_key_locked(detail::RawKey{generic, false, std::nullopt});
}

}  // namespace

namespace detail {

Msg provisional_input_locked(const QueuedMessage& m) {
  Msg msg = m.msg;
  if (m.kind == QueuedKind::key)
    msg.message = m.key.down ? WM_KEYDOWN : WM_KEYUP;
  return msg;
}

std::optional<Msg> cook_input(const QueuedMessage& m) {
  return m.kind == QueuedKind::mouse ? cook_mouse(m) : cook_key(m);
}

std::optional<Msg> due_hover_locked(ThreadQueue& q, Nanos now, Hwnd filter, bool remove) {
  std::optional<Msg> found;
  for_each_window_locked([&](WindowRecord& w) {
    if (found || w.queue.get() != &q || !(w.track_flags & TME_HOVER) || w.hover_due > now)
      return;
    if (filter && filter != w.handle)
      return;
    const Point o = screen_origin_locked(w);
    const Point c = sys().cursor_pos;
    found = stamp(w.handle, WM_MOUSEHOVER, mouse_key_flags_locked(), make_lparam(c.x - o.x, c.y - o.y));
    if (remove)
      w.track_flags &= ~TME_HOVER;
  });
  return found;
}

std::optional<Nanos> next_hover_deadline_locked(const ThreadQueue& q) {
  std::optional<Nanos> next;
  for_each_window_locked([&](const WindowRecord& w) {
    if (w.queue.get() == &q && (w.track_flags & TME_HOVER) && (!next || w.hover_due < *next))
      next = w.hover_due;
  });
  return next;
}

}  // namespace detail

void inject_mouse_move(Point screen) { inject_mouse(RawMouse{MouseAction::move, MouseButton::left, screen, 0}); }

void inject_mouse_button(MouseButton button, bool down, Point screen) {
  inject_mouse(RawMouse{down ? MouseAction::down : MouseAction::up, button, screen, 0});
}

void inject_mouse_wheel(Point screen, int32_t delta) {
  inject_mouse(RawMouse{MouseAction::wheel, MouseButton::left, screen, delta});
}

void inject_key(uint32_t vk, bool down) { inject_raw_key(detail::RawKey{vk, down, std::nullopt}); }

void inject_key(uint32_t vk, bool down, std::u16string_view typed) {
  inject_raw_key(detail::RawKey{vk, down, std::u16string(typed)});
}

void inject_modifier_keys(ModifierKeys held, uint32_t except_vk) {
  auto guard = lock();
  if (except_vk != VK_SHIFT)
    sync_modifier_locked(VK_SHIFT, VK_LSHIFT, VK_RSHIFT, held.shift);
  if (except_vk != VK_CONTROL)
    sync_modifier_locked(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, held.control);
  if (except_vk != VK_MENU)
    sync_modifier_locked(VK_MENU, VK_LMENU, VK_RMENU, held.alt);
}

void inject_native_window_destroyed(Hwnd hwnd) {
  if (!is_window(hwnd))
    return;
  show_window(hwnd, SW_HIDE);
  // A new native window starts with no pixels: shown again, it paints anew.
  invalidate_rect(hwnd, nullptr, true);
  post_message(hwnd, WM_NATIVEDESTROYED, 0, 0);
}

void inject_size_move_end(Hwnd hwnd) {
  {
    auto held = lock();
    set_key_locked(sys().key_state, VK_LBUTTON, false);
    set_key_locked(sys().async_key_state, VK_LBUTTON, false);
  }
  detail::send_to_window(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void inject_text(std::u16string_view text) {
  auto held = lock();
  WindowRecord* w = detail::find_locked(sys().focus);
  if (!w)
    return;
  for (char16_t unit : text) {
    QueuedMessage m;
    m.msg = detail::stamp(w->handle, WM_CHAR, unit, 1);
    detail::enqueue_locked(*w->queue, std::move(m));
  }
}

}  // namespace vq::win
