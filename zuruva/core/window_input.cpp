// Window: native mouse and keyboard messages turned into events of the
// control under the mouse, the pressed control or the focus control, and
// the keyboard focus with its Tab order.
#include <cstdlib>
#include <utility>

#include "platform/window/hit_test_codes.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_kinds.h"
#include "zuruva/core/window.h"

namespace zuruva {

using namespace vq::win;

namespace {

Point ClientPoint(LParam lparam) { return point_from_lparam(lparam); }

}  // namespace

ControlBase* Window::OwnControlAt(Point client) const {
  ControlBase* control = FindControlAtPoint(client);
  return control != nullptr && control->GetWindow() == this ? control : nullptr;
}

void Window::SendTo(ControlBase* control, int type, WParam wparam, LParam lparam, uint16_t key, Point point) {
  if (control != nullptr)
    control->SendEvent(type, wparam, lparam, key, point.x, point.y, 0);
}

void Window::SetCapture() {
  set_capture(hwnd_);
  captured_ = true;
}

void Window::ReleaseCapture() {
  captured_ = false;  // before the WM_CAPTURECHANGED it causes
  release_capture();
}

// The capture went while a press was held, and not by a release here: the
// press ends there, so no later release (one without a press) can act on
// the control.
std::optional<LResult> Window::OnCaptureChanged(uint32_t, WParam, LParam lparam) {
  if (!captured_ || hwnd_from_lparam(lparam) == hwnd_)
    return std::nullopt;
  captured_ = false;
  ControlBase* pressed = std::exchange(pressed_, nullptr);
  SendTo(pressed, EVENT_INTERNAL_CANCELPRESS, 0, 0, 0, last_mouse_);
  return std::nullopt;
}

bool Window::UpdateHover(Point point, WParam wparam, LParam lparam) {
  ControlBase* found = FindControlAtPoint(point);
  mouse_ = found;
  if (found != nullptr && found->GetWindow() != this)
    return false;
  if (hover_ != nullptr && hover_ != mouse_) {
    ControlBase* left = hover_;
    hover_ = nullptr;
    if (tooltip_)
      send_message(tooltip_, TTM_TRACKACTIVATE, 0, reinterpret_cast<LParam>(&tool_info_));
    SendTo(left, EVENT_MOUSELEAVE, 0, 0, 0, point);
  }
  if (mouse_ == nullptr || mouse_ == hover_)
    return true;
  hover_ = mouse_;
  SendTo(hover_, EVENT_MOUSEENTER, wparam, lparam, 0, point);
  return true;
}

std::optional<LResult> Window::OnMouseMove(uint32_t, WParam wparam, LParam lparam) {
  last_mouse_ = ClientPoint(lparam);
  if (tip_held_at_ && *tip_held_at_ != last_mouse_)
    tip_held_at_.reset();
  if (!tracking_) {
    TrackMouseEvent request{TME_HOVER | TME_LEAVE, hwnd_, HoverTime()};
    track_mouse_event(request);
    tracking_ = true;
  }
  if (!captured_ && !UpdateHover(last_mouse_, wparam, lparam))
    return std::nullopt;
  SendTo(pressed_ != nullptr ? pressed_ : mouse_, EVENT_MOUSEMOVE, wparam, lparam, 0, last_mouse_);
  return std::nullopt;
}

std::optional<LResult> Window::OnButtonDown(uint32_t message, WParam wparam, LParam lparam) {
  last_mouse_ = ClientPoint(lparam);
  HideToolTipForInput();
  set_focus(hwnd_);
  pressed_ = OwnControlAt(last_mouse_);
  if (pressed_ != nullptr && message != WM_LBUTTONDBLCLK)
    pressed_->SetFocus();  // the focus events may end it
  SetCapture();
  if (pressed_ == nullptr)
    return std::nullopt;
  const WeakRef alive = pressed_->GetWeakRef();
  if (message == WM_LBUTTONDBLCLK) {
    SendTo(pressed_, EVENT_INTERNAL_PRESS, wparam, lparam, 0, last_mouse_);
    if (alive.expired() || pressed_ == nullptr)
      return std::nullopt;
    SendTo(pressed_, EVENT_DOUBLECLICK, wparam, lparam, 0, last_mouse_);
  } else {
    SendTo(pressed_, message == WM_RBUTTONDOWN ? EVENT_RBUTTONDOWN : EVENT_BUTTONDOWN, wparam, lparam, 0, last_mouse_);
  }
  return std::nullopt;
}

std::optional<LResult> Window::OnButtonUp(uint32_t message, WParam wparam, LParam lparam) {
  last_mouse_ = ClientPoint(lparam);
  ReleaseCapture();
  if (pressed_ == nullptr)
    return std::nullopt;
  if (message == WM_RBUTTONUP) {
    // The press stays: the WM_CONTEXTMENU that follows ends it.
    SendTo(pressed_, EVENT_RBUTTONUP, wparam, lparam, 0, last_mouse_);
    return std::nullopt;
  }
  ControlBase* released = pressed_;
  pressed_ = nullptr;
  SendTo(released, EVENT_BUTTONUP, wparam, lparam, 0, last_mouse_);
  return std::nullopt;
}

std::optional<LResult> Window::OnContextMenu(uint32_t, WParam wparam, LParam lparam) {
  if (pressed_ == nullptr)
    return std::nullopt;
  ReleaseCapture();
  ControlBase* pressed = pressed_;
  pressed_ = nullptr;
  SendTo(pressed, EVENT_INTERNAL_CONTEXTMENU, wparam, lparam, 0, last_mouse_);
  return std::nullopt;
}

std::optional<LResult> Window::OnMiddleButtonDown(uint32_t, WParam wparam, LParam lparam) {
  last_mouse_ = ClientPoint(lparam);
  HideToolTipForInput();
  SendTo(OwnControlAt(last_mouse_), EVENT_INTERNAL_MIDDLECLICK, wparam, lparam, 0, last_mouse_);
  return std::nullopt;
}

std::optional<LResult> Window::OnMouseWheel(uint32_t, WParam wparam, LParam lparam) {
  Point point = ClientPoint(lparam);
  screen_to_client(hwnd_, &point);
  last_mouse_ = point;
  SendTo(OwnControlAt(point), EVENT_SCROLLWHEEL,
         static_cast<WParam>(static_cast<intptr_t>(get_wheel_delta_wparam(wparam))), lparam, 0, Point{});
  return std::nullopt;
}

std::optional<LResult> Window::OnMouseHover(uint32_t, WParam, LParam lparam) {
  last_mouse_ = ClientPoint(lparam);
  if (UpdateToolTip(last_mouse_))
    return 0;
  return std::nullopt;
}

std::optional<LResult> Window::OnMouseLeave(uint32_t, WParam, LParam) {
  if (tooltip_)
    send_message(tooltip_, TTM_TRACKACTIVATE, 0, reinterpret_cast<LParam>(&tool_info_));
  if (tracking_)
    send_message(hwnd_, WM_MOUSEMOVE, 0, make_lparam(-1, -1));
  tracking_ = false;
  return std::nullopt;
}

std::optional<LResult> Window::OnSetCursor(uint32_t, WParam wparam, LParam lparam) {
  if (static_cast<int16_t>(loword(static_cast<uintptr_t>(lparam))) != HTCLIENT)
    return std::nullopt;
  if (pressed_ != nullptr)
    return 1;
  Point point;
  get_cursor_pos(&point);
  screen_to_client(hwnd_, &point);
  last_mouse_ = point;
  ControlBase* control = OwnControlAt(point);
  if (control == nullptr)
    return std::nullopt;
  SendTo(control, EVENT_SETCURSOR, wparam, lparam, 0, point);
  return 1;
}

std::optional<LResult> Window::OnKey(uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
    HideToolTipForInput();
  if (message == WM_CHAR && std::exchange(swallow_tab_char_, false) && wparam == u'\t')
    return std::nullopt;
  if (message == WM_KEYDOWN && wparam == VK_TAB) {
    OnTab();
    return std::nullopt;
  }
  if (message == WM_KEYDOWN)
    swallow_tab_char_ = false;
  if (message == WM_KEYDOWN && OnDialogKey(wparam))
    return std::nullopt;
  if (focus_ == nullptr)
    return std::nullopt;
  int type = 0;
  switch (message) {
    case WM_KEYDOWN: type = EVENT_KEYDOWN; break;
    case WM_KEYUP: type = EVENT_KEYUP; break;
    case WM_CHAR: type = EVENT_CHAR; break;
    case WM_SYSCHAR: type = EVENT_SYSCHAR; break;
    case WM_SYSKEYDOWN: type = EVENT_SYSKEYDOWN; break;
    case WM_SYSKEYUP: type = EVENT_SYSKEYUP; break;
    case WM_IME_STARTCOMPOSITION: type = EVENT_IME_STARTCOMPOSITION; break;
    default: type = EVENT_IME_ENDCOMPOSITION; break;
  }
  SendTo(focus_, type, wparam, lparam, static_cast<uint16_t>(wparam), Point{});
  return std::nullopt;
}

std::optional<LResult> Window::OnKillFocus(uint32_t, WParam, LParam) {
  last_focus_ = focus_;
  KillFocusControl();
  if (pressed_ != nullptr && pressed_->GetCancelCaptureOnKillFocus()) {
    ControlBase* pressed = pressed_;
    pressed_ = nullptr;
    ReleaseCapture();
    SendTo(pressed, EVENT_BUTTONUP, 0, 0, 0, last_mouse_);
  }
  return std::nullopt;
}

// Focus.

void Window::KillFocusControl() {
  if (focus_ == nullptr)
    return;
  ControlBase* old = focus_;
  const WeakRef alive = old->GetWeakRef();
  SendTo(old, EVENT_INTERNAL_FOCUSLOST, 0, 0, 0, Point{});
  focus_ = nullptr;
  if (!alive.expired())
    SendNotify(old, EVENT_KILLFOCUS, 0, 0);
}

void Window::SetFocusControl(ControlBase* control) {
  if (hwnd_ && get_focus() != hwnd_ && control != nullptr && control != focus_)
    set_focus(hwnd_);
  if (control == focus_)
    return;
  KillFocusControl();
  if (control == nullptr || control->GetWindow() != this || !control->IsVisible() || !control->IsEnabled())
    return;
  focus_ = control;
  SendTo(control, EVENT_INTERNAL_FOCUSGAINED, 0, 0, 0, Point{});
  if (focus_ == control)
    SendNotify(control, EVENT_SETFOCUS, 0, 0);
}

void Window::OnTab() {
  const bool backward = get_key_state(VK_SHIFT) < 0;
  // Ctrl+Tab moves the focus out of any edit, so it is never typed.
  const bool ctrl = get_key_state(VK_CONTROL) < 0;
  if (!ctrl && focus_ != nullptr && focus_->IsVisible() && focus_->IsEnabled() && KeepsTabKey(focus_))
    return;
  const ControlBase* before = focus_;
  MoveFocus(!backward);
  swallow_tab_char_ = focus_ != before;
}

void Window::HideToolTipForInput() {
  tip_held_at_ = last_mouse_;
  if (tooltip_ && is_window_visible(tooltip_))
    send_message(tooltip_, TTM_TRACKACTIVATE, 0, reinterpret_cast<LParam>(&tool_info_));
}

namespace {

struct TabWalk {
  ControlBase* current;
  bool forward;
  ControlBase* candidate = nullptr;
  bool passed = false;
};

ControlBase* TabStep(ControlBase* control, void* data) {
  auto* walk = static_cast<TabWalk*>(data);
  if (control == walk->current) {
    if (!walk->forward && walk->candidate != nullptr)
      return walk->candidate;
    walk->passed = walk->forward;
    return nullptr;
  }
  if (!control->CanFocus())
    return nullptr;
  walk->candidate = control;
  return walk->passed || walk->current == nullptr ? control : nullptr;
}

}  // namespace

bool Window::MoveFocus(bool forward) {
  if (forward && need_layout_) {
    // The order is not known before the first layout.
    if (hwnd_)
      invalidate_rect(hwnd_, nullptr, false);
    return true;
  }
  if (root_ == nullptr)
    return true;
  constexpr uint32_t kFlags = kFindVisible | kFindEnabled | kFindMeFirst;
  TabWalk walk{focus_, forward};
  ControlBase* next = root_->FindControl(&TabStep, &walk, kFlags, Point{});
  if (next == nullptr && forward) {
    TabWalk again{nullptr, true};
    next = root_->FindControl(&TabStep, &again, kFlags, Point{});
  } else if (next == nullptr) {
    next = walk.candidate;
  }
  if (next != nullptr)
    SetFocusControl(next);
  return true;
}

}  // namespace zuruva
