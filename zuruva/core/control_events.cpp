// ControlBase: raising events, their dispatch through the sink and the
// handler lists, the default handling with the button-like state machine,
// the layout's "Event" bindings and the background-image animation.
#include "platform/window/clock.h"
#include "platform/window/cursors.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/timer_manager.h"
#include "zuruva/core/window.h"
#include "zuruva_controls.h"

namespace zuruva {

ControlBase::GroupResult ControlBase::RunHandlerGroup(const EventHandlers& handlers, int code, _Msg2* msg,
                                                      const WeakRef& alive) {
  bool go_on = true;
  for (const int list : {code, EVENT_ALL}) {
    const EventHandlers::Outcome outcome = handlers.Run(list, msg);
    if (alive.expired())
      return GroupResult::kGone;
    if (outcome != EventHandlers::Outcome::kNoList)
      go_on = outcome == EventHandlers::Outcome::kRanToEnd;  // the "all" list has the last word
    if (code == EVENT_ALL)
      break;
  }
  return go_on ? GroupResult::kGoOn : GroupResult::kStop;
}

void ControlBase::HandleEvent(_Msg2* msg) {
  if (msg == nullptr)
    return;
  if (!IsInternalEvent(msg->type) && msg->sender_control == this) {
    if (window_ != nullptr) {
      window_->DispatchToSink(msg);
      if (msg->handled != 0)
        return;
    }
    const WeakRef alive = GetWeakRef();
    for (const EventHandlers* handlers : {&internal_handlers_, &event_handlers_}) {
      if (RunHandlerGroup(*handlers, msg->type, msg, alive) != GroupResult::kGoOn)
        return;
    }
  }
  DoEvent(msg);
}

void ControlBase::SendEvent(int type, vq::win::WParam wparam, vq::win::LParam lparam, uint16_t key, int x, int y,
                            float value) {
  _Msg2 msg{};
  msg.type = type;
  msg.sender = dynamic_cast<IControl*>(this);
  msg.timestamp = vq::win::get_tick_count();
  msg.x = x;
  msg.y = y;
  if (x == 0 && y == 0 && window_ != nullptr) {
    msg.x = window_->GetLastMousePos().x;
    msg.y = window_->GetLastMousePos().y;
  }
  msg.key = key;
  msg.wparam = wparam;
  msg.lparam = lparam;
  msg.value = value;
  if (window_ != nullptr)
    msg.window = window_->GetHwnd();
  msg.sender_name = GetName();
  msg.sender_control = this;
  HandleEvent(&msg);
}

namespace {

// The system cursor of a cursor type; 0 for a type outside 0-7.
uint32_t CursorOf(int type, bool enabled) {
  static constexpr uint32_t kCursors[] = {vq::win::IDC_ARROW,    vq::win::IDC_HAND,     vq::win::IDC_IBEAM,
                                          vq::win::IDC_SIZENWSE, vq::win::IDC_SIZENESW, vq::win::IDC_SIZEWE,
                                          vq::win::IDC_SIZENS,   vq::win::IDC_SIZEALL};
  if (type < 0 || type > 7)
    return 0;
  if (type == 1 && !enabled)
    return vq::win::IDC_ARROW;
  return kCursors[type];
}

}  // namespace

void ControlBase::DoEvent(_Msg2* msg) {
  auto to_parent = [&] {
    if (parent_ != nullptr)
      parent_->HandleEvent(msg);
  };
  const int type = msg->type;
  const bool from_child = msg->sender_control != this;
  if (!IsMouseEnabled() && IsMouseEvent(type)) {
    to_parent();
    return;
  }
  switch (type) {
    case EVENT_SETCURSOR:
      if (const uint32_t cursor = CursorOf(cursor_type_, IsEnabled()); cursor != 0) {
        vq::win::set_cursor(vq::win::load_cursor(cursor));
        return;
      }
      break;
    case EVENT_INTERNAL_FOCUSGAINED:
    case EVENT_INTERNAL_FOCUSLOST:
      if (state_ == kStateDisabled)
        break;
      state_ = type == EVENT_INTERNAL_FOCUSGAINED ? kStateHot : kStateNormal;
      focused_ = type == EVENT_INTERNAL_FOCUSGAINED;
      Redraw(false);
      return;
    case EVENT_INTERNAL_MIDDLECLICK: return;  // only edits paste
    case EVENT_INTERNAL_CANCELPRESS:
      if (IsCaptured()) {
        SetCaptured(false);
        if (state_ == kStatePushed)
          state_ = kStateNormal;
        RedrawIfVisible();
      }
      return;
    case EVENT_INTERNAL_CONTEXTMENU:
      if (!IsEnabled())
        break;
      if (window_ != nullptr)
        window_->SendNotify(this, EVENT_MENU, msg->wparam, msg->lparam);
      return;
    case EVENT_MOUSEENTER:
    case EVENT_MOUSELEAVE: {
      // A child's crossing concerns this control only where the pointer
      // entered it or really left it.
      const bool inside = window_ != nullptr && IsAncestorOf(window_->GetMouseControl());
      if (from_child && inside != (type == EVENT_MOUSEENTER))
        return;
      if (type == EVENT_MOUSEENTER)
        OnMouseEnter(msg);
      else
        OnMouseLeave(msg);
      break;
    }
    case EVENT_BUTTONDOWN:
    case EVENT_INTERNAL_PRESS: OnButtonDown(msg); return;
    case EVENT_BUTTONUP: OnButtonUp(msg); return;
    case EVENT_POINTERDOWN:
    case EVENT_POINTERUP:
      if (!receive_pointer_)
        break;
      type == EVENT_POINTERDOWN ? OnButtonDown(msg) : OnButtonUp(msg);
      return;
    default: break;
  }
  to_parent();
}

bool ControlBase::OnMouseEnter(_Msg2*) {
  if (!IsEnabled() || state_ != kStateNormal)
    return false;
  state_ = kStateHot;
  if (HasHotState())
    Redraw(false);
  return true;
}

bool ControlBase::OnMouseLeave(_Msg2*) {
  if (!IsEnabled() || state_ != kStateHot)
    return false;
  state_ = kStateNormal;
  if (HasHotState())
    Redraw(false);
  return true;
}

bool ControlBase::OnButtonDown(_Msg2*) {
  if (!IsEnabled())
    return false;
  state_ = kStatePushed;
  SetCaptured(true);
  RedrawIfVisible();
  return true;
}

bool ControlBase::OnButtonUp(_Msg2* msg) {
  if (!IsCaptured())
    return false;
  SetCaptured(false);
  RedrawIfVisible();
  if (!HitTest(Point{msg->x, msg->y})) {
    state_ = kStateNormal;
    return false;
  }
  state_ = msg->type == EVENT_POINTERUP ? kStateNormal : kStateHot;
  Activate();  // may end this control
  return true;
}

bool ControlBase::AddEvent(const char16_t* element, const char16_t* type, const char16_t* receiver,
                           const char16_t* attributes) {
  if (element == nullptr || type == nullptr || receiver == nullptr || attributes == nullptr ||
      std::u16string_view(element) != u"Event")
    return false;
  event_handlers_.Add(GetEventCode(type),
                      MakeWeakCallback<int(_Msg2*)>(&ControlBase::ApplyToReceivers, this, std::u16string(receiver),
                                                    std::u16string(attributes)));
  return true;
}

int ControlBase::ApplyToReceivers(const std::u16string& receiver, const std::u16string& attributes, _Msg2*) {
  if (window_ != nullptr) {
    if (ControlBase* target = window_->FindControl(receiver))
      target->ApplyAttributeList(attributes.c_str());
  }
  return 1;  // bound layout events never stop the handler lists
}

void ControlBase::StepAnimation() {
  ImageAttribute& image = bk_image_;
  if (!image.IsLoaded() || !image.IsAnimated() || !image.ShouldPlay()) {
    image.animating = 0;
    animation_alive_.Reset();
    return;
  }
  auto start_timer = [this](int interval) {
    TimerManager::Get().AddTimer(animation_alive_.GetWeakRef(),
                                 MakeWeakCallback<void()>(&ControlBase::StepAnimation, this), interval, -1);
  };
  if (image.animating == 0) {
    image.SeekFrame(0);
    animation_alive_.Reset();
    const int delay = image.GetCurrentFrameDelay();
    if (delay == 0)
      return;
    image.animating = 1;
    start_timer(delay);
    Redraw(false);
    return;
  }
  const int before = image.GetCurrentFrameDelay();
  image.AdvanceFrame();
  const int after = image.GetCurrentFrameDelay();
  if (!image.ShouldPlay()) {
    StopAnimation(kSeekEnd);
    Redraw(false);
    return;
  }
  if (before == 0 || after == 0) {
    image.animating = 0;
    animation_alive_.Reset();
    return;
  }
  if (after != before) {
    animation_alive_.Reset();  // the old timer dies with it
    start_timer(after);
  }
  Redraw(false);
}

void ControlBase::StopAnimation(int frame) {
  if (!bk_image_.IsLoaded() || !bk_image_.IsAnimated())
    return;
  bk_image_.animating = 0;
  animation_alive_.Reset();
  bk_image_.SeekFrame(frame);
  Redraw(false);
}

}  // namespace zuruva
