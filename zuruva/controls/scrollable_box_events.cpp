// ScrollableBoxBase: scrolling by keys, the wheel and touch drags; the bars
// that show with the mouse; the scrolled painting and hit tests.
#include <cstdlib>

#include "platform/window/message_ids.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/controls/scrollable_box_base.h"
#include "zuruva/core/layout.h"

namespace zuruva {

using namespace vq::win;

void ScrollableBoxBase::DoEvent(_Msg2* msg) {
  if (!IsMouseEnabled() && IsMouseEvent(msg->type)) {
    if (GetParent() != nullptr)
      GetParent()->HandleEvent(msg);
    else
      ControlBase::DoEvent(msg);
    return;
  }
  if (IsVScrollActive() && vbar_->IsEnabled()) {
    if (msg->type == EVENT_KEYDOWN || msg->type == EVENT_SCROLLWHEEL) {
      if (msg->type == EVENT_SCROLLWHEEL || msg->key == VK_PRIOR || msg->key == VK_NEXT || msg->key == VK_END ||
          msg->key == VK_HOME || msg->key == VK_UP || msg->key == VK_DOWN) {
        OnKeyScroll(msg, true);
        return;
      }
    } else if (msg->type == EVENT_TOUCHDOWN || msg->type == EVENT_POINTERDOWN || msg->type == EVENT_TOUCHMOVE ||
               msg->type == EVENT_POINTERMOVE || msg->type == EVENT_TOUCHUP || msg->type == EVENT_POINTERUP) {
      OnTouchScroll(msg);
      return;
    }
  } else if (IsHScrollActive() && hbar_->IsEnabled()) {
    if (msg->type == EVENT_SCROLLWHEEL ||
        (msg->type == EVENT_KEYDOWN && (msg->key == VK_PRIOR || msg->key == VK_NEXT || msg->key == VK_END ||
                                        msg->key == VK_HOME || msg->key == VK_UP || msg->key == VK_DOWN))) {
      OnKeyScroll(msg, false);
      return;
    }
  }
  ControlBase::DoEvent(msg);
}

void ScrollableBoxBase::OnKeyScroll(_Msg2* msg, bool vertical) {
  if (msg->type == EVENT_SCROLLWHEEL) {
    const auto delta = static_cast<int64_t>(static_cast<intptr_t>(msg->wparam));
    // Notches of a fast wheel that came before a frame come as one delta:
    // a line each, in one move.
    if (const int64_t notches = std::llabs(delta) / WHEEL_DELTA; notches > 1) {
      ScrollLines(vertical, delta > 0 ? -notches : notches);
      return;
    }
    // One notch moves a line, or the delta when that is smaller; the
    // horizontal axis always moves a whole line.
    const int step = static_cast<int>(std::min<int64_t>(std::llabs(delta), INT_MAX));
    if (vertical)
      delta > 0 ? LineUp(step) : LineDown(step);
    else
      delta > 0 ? LineLeft(-1) : LineRight(-1);
    return;
  }
  switch (msg->key) {
    case VK_PRIOR: vertical ? PageUp() : PageLeft(); break;
    case VK_NEXT: vertical ? PageDown() : PageRight(); break;
    case VK_END: vertical ? EndDown(true) : EndRight(); break;
    case VK_HOME: vertical ? HomeUp() : HomeLeft(); break;
    case VK_UP: vertical ? LineUp(-1) : LineLeft(-1); break;
    default: vertical ? LineDown(-1) : LineRight(-1); break;
  }
}

void ScrollableBoxBase::OnTouchScroll(_Msg2* msg) {
  switch (msg->type) {
    case EVENT_TOUCHDOWN:
    case EVENT_POINTERDOWN:
      if (IsEnabled()) {
        SetCaptured(true);
        drag_point_ = Point{msg->x, msg->y};
      }
      return;
    case EVENT_TOUCHMOVE:
    case EVENT_POINTERMOVE: {
      if (!IsCaptured() || msg->y == drag_point_.y)
        return;
      const int64_t dy = int64_t{msg->y} - drag_point_.y;
      drag_point_ = Point{msg->x, msg->y};
      // Against the finger: content follows it.
      const int by = static_cast<int>(std::min<int64_t>(std::llabs(dy), INT_MAX));
      dy <= 0 ? ScrollDownBy(by) : ScrollUpBy(by);
      return;
    }
    default:
      if (IsCaptured()) {
        SetCaptured(false);
        drag_point_ = Point{msg->x, msg->y};
      }
      return;
  }
}

bool ScrollableBoxBase::FollowsHover(const ScrollBar* bar) const {
  return bar != nullptr && bar->GetScrollRange() != 0 && bar->IsEnabled() && bar->IsAutoHide();
}

bool ScrollableBoxBase::OnMouseEnter(_Msg2* msg) {
  if (!BoxBase::OnMouseEnter(msg))
    return false;
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    if (FollowsHover(bar))
      bar->SetFadeVisible(true);
  }
  return true;
}

bool ScrollableBoxBase::OnMouseLeave(_Msg2* msg) {
  if (!BoxBase::OnMouseLeave(msg))
    return false;
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    // A bar under the mouse or being dragged stays.
    if (FollowsHover(bar) && bar->GetThumbState() == kStateNormal)
      bar->SetFadeVisible(false);
  }
  return true;
}

// Painting and hit tests.

void ScrollableBoxBase::PaintChildren(IRender* render, const Rect& rect) {
  if (intersect(rect, GetPos()).empty())
    return;
  const Rect content = GetContentRect();
  const Point scroll = GetScrollPos();
  const Point shift{scroll.x + GetRenderOffset().x, scroll.y + GetRenderOffset().y};
  for (ControlBase* child : children()) {
    if (!child->IsVisible())
      continue;
    if (child->GetFloat() != 0) {
      child->DoPaint(render, rect);
      continue;
    }
    AutoClip clip(render, content);
    const Point origin = render->OffsetWindowOrg(scroll.x, scroll.y);
    child->DoPaint(render, offset(content, shift.x, shift.y));
    render->SetWindowOrg(origin.x, origin.y);
  }
  PaintBars(render, rect);
}

void ScrollableBoxBase::PaintBars(IRender* render, const Rect& rect) {
  for (ScrollBar* bar : {hbar_.get(), vbar_.get()}) {
    if (bar != nullptr && bar->IsVisible())
      bar->DoPaint(render, rect);
  }
}

ControlBase* ScrollableBoxBase::FindControl(FindProc proc, void* data, uint32_t flags, Point /*offset*/) {
  if ((flags & kFindVisible) != 0 && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled())
    return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  if (hit_test && !GetPos().contains(*static_cast<const Point*>(data)))
    return nullptr;
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    if (bar == nullptr)
      continue;
    if (ControlBase* found = bar->FindControl(proc, data, flags, Point{}))
      return found;
  }
  // Children closed to the mouse: the box answers for itself alone.
  if (hit_test && !IsMouseChildEnabled())
    return ControlBase::FindControl(proc, data, flags, Point{});  // NOLINT(bugprone-parent-virtual-call)
  return BoxBase::FindControl(proc, data, flags, GetScrollPos());
}

}  // namespace zuruva
