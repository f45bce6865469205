#include "zuruva/controls/scroll_bar.h"

#include <algorithm>

#include "platform/window/cursors.h"
#include "platform/window/window.h"
#include "zuruva/controls/scrollable_box_base.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/timer_manager.h"

namespace zuruva {
namespace {

constexpr int kCrossSize = 16;
constexpr int kRepeatMs = 50;
// Ticks of the repeat timer before a press on the track repeats (about
// 300 ms).
constexpr int kRepeatDelayTicks = 5;

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

ScrollBar::ScrollBar() {
  SetWidth(kCrossSize, false);
  SetHeight(0, false);
  SetFloat(1);
  SetCancelCaptureOnKillFocus(true);
}

ScrollBar::~ScrollBar() { timer_alive_.Reset(); }

void ScrollBar::SetScrollRange(int64_t range) {
  range = std::max<int64_t>(range, 0);
  if (range == range_)
    return;
  range_ = range;
  position_ = std::min(position_, range_);
  if (range_ == 0)
    SetVisible(false);
  else if (!auto_hide_ && !IsOwnVisible())
    SetFadeVisible(true);
  SetPos(GetPos());
}

void ScrollBar::SetScrollPos(int64_t position) {
  position = std::clamp<int64_t>(position, 0, range_);
  if (position == position_)
    return;
  position_ = position;
  SetPos(GetPos());
}

void ScrollBar::SetHorizontal(bool horizontal) {
  if (horizontal == horizontal_)
    return;
  horizontal_ = horizontal;
  // Only the default cross size moves; sizes set by the skin stay.
  if (horizontal && GetHeight() == 0) {
    SetWidth(0, false);
    SetHeight(kCrossSize, false);
  } else if (!horizontal && GetWidth() == 0) {
    SetWidth(kCrossSize, false);
    SetHeight(0, false);
  }
  if (owner_ != nullptr)
    owner_->NeedUpdate();
  else
    NeedParentUpdate();
}

void ScrollBar::SetVisible(bool visible) {
  if (visible == IsOwnVisible())
    return;
  const bool was_visible = IsVisible();
  StoreVisible(visible);
  if (!visible) {
    timer_alive_.Reset();
    if (Window* window = GetWindow(); window != nullptr && window->GetFocusControl() == this)
      window->SetFocusControl(nullptr);
  }
  // The owner places its bars: no layout is asked for.
  if (IsVisible() == was_visible)
    return;
  if (!IsVisible())
    Redraw(true);
  Invalidate();
}

void ScrollBar::SetEnabled(bool enabled) {
  ControlT::SetEnabled(enabled);
  thumb_state_ = enabled ? kStateNormal : kStateDisabled;
}

void ScrollBar::SetFocus() {
  if (owner_ != nullptr)
    owner_->SetFocus();
  else
    ControlT::SetFocus();
}

void ScrollBar::SetPos(const Rect& rect) {
  const WeakRef alive = GetWeakRef();
  ControlBase::SetPos(rect);
  if (alive.expired())
    return;
  const Rect& p = GetPos();
  const int64_t cross = horizontal_ ? GetScaledHeight() : GetScaledWidth();
  const int64_t start = horizontal_ ? p.left : p.top;
  const int64_t end = horizontal_ ? p.right : p.bottom;
  const int64_t track = end - start;
  thumb_ = Rect{};
  if (track > cross) {
    int64_t first = start;
    int64_t last = end;
    if (range_ > 0) {
      // 128-bit products: ranges are 64-bit.
      const auto length = static_cast<int64_t>(
          std::max<__int128>(__int128{track} * track / (__int128{track} + range_), thumb_min_length_));
      first = start + static_cast<int64_t>(__int128{track - length} * position_ / range_);
      last = first + length;
      if (last > end) {
        last = end;
        first = end - length;
      }
    }
    const int a = ClampToInt(first);
    const int b = ClampToInt(last);
    const int c = ClampToInt(cross);
    thumb_ = horizontal_ ? Rect{a, p.top, b, p.top + c} : Rect{p.left, a, p.left + c, b};
  }
  Redraw(false);
}

bool ScrollBar::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (const int s = StateOfAttribute(name, u"thumb", u"image"); s >= 0) {
    thumb_images_[s].Set(value);
    Redraw(false);
  } else if (const int c = StateOfAttribute(name, u"thumb", u"color"); c >= 0) {
    thumb_colors_[c] = ParseColorInfo(value);
    Redraw(false);
  } else if (const int b = StateOfAttribute(name, u"bk", u"image"); b >= 0) {
    bk_images_[b].Set(value);
    Redraw(false);
  } else if (name == u"thumbround") {
    thumb_round_ = ReadRectValue(name, value);
  } else if (name == u"hor") {
    SetHorizontal(ReadIntValue(name, value) != 0);
  } else if (name == u"linesize") {
    line_size_ = ReadIntValue(name, value);
    DpiScale(line_size_, true);
  } else if (name == u"thumbminlength") {
    thumb_min_length_ = ReadIntValue(name, value);
    DpiScale(thumb_min_length_, true);
  } else if (name == u"range") {
    SetScrollRange(ReadIntValue(name, value));
  } else if (name == u"value") {
    SetScrollPos(ReadIntValue(name, value));
  } else if (name == u"autohidescroll") {
    auto_hide_ = ReadIntValue(name, value) != 0;
  } else {
    return ControlBase::SetAttribute(name, value);
  }
  return true;
}

void ScrollBar::Paint(IRender* render, const Rect& rect) {
  const Rect paint = intersect(rect, GetPos());
  if (paint.empty())
    return;
  SetPaintRect(paint);
  DrawStateImage(render, bk_images_, Rect{}, GetState());
  if (thumb_.empty())
    return;
  DrawStateImage(render, thumb_images_, thumb_, thumb_state_);
  Rect radii = thumb_round_;
  DpiScaleRect(radii, true);
  PaintStateColor(render, thumb_colors_, thumb_, radii, thumb_state_);
}

void ScrollBar::ReleaseImages() {
  ControlBase::ReleaseImages();
  bk_images_.ReleaseAll();
  thumb_images_.ReleaseAll();
}

// Events.

void ScrollBar::PassToOwner(_Msg2* msg) {
  if (owner_ != nullptr)
    owner_->HandleEvent(msg);
}

void ScrollBar::DoEvent(_Msg2* msg) {
  const int type = msg->type;
  if (!IsMouseEnabled() && IsMouseEvent(type)) {
    PassToOwner(msg);
    return;
  }
  switch (type) {
    case EVENT_BUTTONDOWN:
    case EVENT_POINTERDOWN:
    case EVENT_INTERNAL_PRESS:
      if (IsEnabled())
        OnPress(msg);
      return;
    case EVENT_MOUSEMOVE:
    case EVENT_POINTERMOVE:
      if (!IsCaptured())
        break;
      OnDrag(msg);
      return;
    case EVENT_BUTTONUP:
    case EVENT_POINTERUP: OnRelease(msg); return;
    case EVENT_MOUSEENTER:
    case EVENT_MOUSELEAVE: {
      const WeakRef alive = GetWeakRef();
      type == EVENT_MOUSEENTER ? OnMouseEnter(msg) : OnMouseLeave(msg);
      if (!alive.expired())
        PassToOwner(msg);
      return;
    }
    case EVENT_SETCURSOR:
      if (GetCursorType() == 0 || GetCursorType() == 1) {
        vq::win::set_cursor(vq::win::load_cursor(GetCursorType() == 1 ? vq::win::IDC_HAND : vq::win::IDC_ARROW));
        return;
      }
      break;
    case EVENT_INTERNAL_CONTEXTMENU:
    case EVENT_INTERNAL_FOCUSGAINED:
    case EVENT_INTERNAL_FOCUSLOST: return;
    default: break;
  }
  PassToOwner(msg);  // keys and the wheel scroll the box
}

bool ScrollBar::OnMouseEnter(_Msg2* msg) {
  if (!ControlBase::OnMouseEnter(msg))
    return false;
  thumb_state_ = kStateHot;
  return true;
}

bool ScrollBar::OnMouseLeave(_Msg2* msg) {
  if (!ControlBase::OnMouseLeave(msg))
    return false;
  thumb_state_ = kStateNormal;
  return true;
}

void ScrollBar::OnPress(_Msg2* msg) {
  drag_delta_ = 0;
  ticks_ = 0;
  timer_alive_.Reset();  // one timer per press
  TimerManager::Get().AddTimer(timer_alive_.GetWeakRef(), MakeWeakCallback<void()>(&ScrollBar::OnTimer, this),
                               kRepeatMs, -1);
  const Point at = ToLayout(Point{msg->x, msg->y});
  const WeakRef alive = GetWeakRef();
  if (thumb_.contains(at)) {
    thumb_state_ = kStatePushed;
    SetCaptured(true);
    drag_anchor_ = at;
    drag_anchor_position_ = position_;
  } else {
    PageTowards(at);
    if (alive.expired())
      return;
  }
  ControlBase::OnButtonDown(msg);
}

void ScrollBar::OnDrag(_Msg2* msg) {
  const Point at = ToLayout(Point{msg->x, msg->y});
  const int64_t travel = int64_t{TrackLength()} - (horizontal_ ? thumb_.width() : thumb_.height());
  if (travel == 0)
    return;
  const int64_t moved = horizontal_ ? int64_t{at.x} - drag_anchor_.x : int64_t{at.y} - drag_anchor_.y;
  // Applied at the next tick, which bounds the owner's work in a fast drag.
  drag_delta_ = static_cast<int64_t>(__int128{moved} * range_ / travel);
}

void ScrollBar::OnRelease(_Msg2* msg) {
  drag_delta_ = 0;
  ticks_ = 0;
  timer_alive_.Reset();
  const Point client{msg->x, msg->y};
  if (IsCaptured())
    thumb_state_ = HitTest(client) ? kStateHot : kStateNormal;
  const WeakRef alive = GetWeakRef();
  OnButtonUp(msg);
  if (alive.expired())
    return;
  if (auto_hide_ && owner_ != nullptr && !owner_->GetScrolledPos().contains(client))
    SetFadeVisible(false);
}

bool ScrollBar::OnButtonUp(_Msg2* msg) {
  if (!IsCaptured())
    return false;
  SetCaptured(false);
  Redraw(false);
  if (!HitTest(Point{msg->x, msg->y})) {
    SetState(kStateNormal);
    return false;
  }
  SetState(kStateHot);
  Activate();
  return true;
}

void ScrollBar::OnTimer() {
  ++ticks_;
  if (thumb_state_ == kStatePushed) {
    const int64_t wanted = drag_anchor_position_ + drag_delta_;
    if (owner_ == nullptr) {
      SetScrollPos(wanted);
      return;
    }
    const Point now = owner_->GetScrollPos();
    if (horizontal_)
      owner_->SetScrollPos(ClampToInt(wanted), now.y);
    else
      owner_->SetScrollPos(now.x, ClampToInt(wanted));
    return;
  }
  if (ticks_ <= kRepeatDelayTicks)
    return;
  Window* window = GetWindow();
  if (window == nullptr)
    return;
  Point cursor = window->GetLastMousePos();
  if (window->GetHwnd()) {
    vq::win::get_cursor_pos(&cursor);
    vq::win::screen_to_client(window->GetHwnd(), &cursor);
  }
  PageTowards(ToLayout(cursor));
}

void ScrollBar::PageTowards(Point point) {
  const int at = horizontal_ ? point.x : point.y;
  const int first = horizontal_ ? thumb_.left : thumb_.top;
  const int last = horizontal_ ? thumb_.right : thumb_.bottom;
  if (at < first)
    PageBy(false);
  else if (at >= last)
    PageBy(true);
}

void ScrollBar::PageBy(bool forward) {
  if (owner_ == nullptr) {
    SetScrollPos(position_ + (forward ? TrackLength() : -TrackLength()));
    return;
  }
  if (horizontal_)
    forward ? owner_->PageRight() : owner_->PageLeft();
  else
    forward ? owner_->PageDown() : owner_->PageUp();
}

}  // namespace zuruva
