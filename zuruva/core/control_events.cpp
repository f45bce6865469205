// ControlBase: event handler lists, the layout's "Event" bindings and the
// background-image animation.
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/timer_manager.h"
#include "zuruva/core/window.h"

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

void ControlBase::DoEvent(_Msg2* msg) {
  if (parent_ != nullptr)
    parent_->HandleEvent(msg);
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
