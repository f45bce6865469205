#include "zuruva/controls/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/window/message_ids.h"

namespace zuruva {

bool Slider::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"step") {
    step_ = ReadIntValue(name, value);
  } else if (name == u"thumbsize") {
    thumb_size_ = ReadSizeValue(name, value);
  } else if (const int image = StateOfAttribute(name, u"thumb", u"image"); image >= 0) {
    thumb_images_[image].Set(value);
    Redraw(false);
  } else if (const int color = StateOfAttribute(name, u"thumb", u"color"); color >= 0) {
    thumb_colors_[color] = ParseColorInfo(value);
    Redraw(false);
  } else if (name == u"thumbround") {
    thumb_round_ = ReadRectValue(name, value);
    Redraw(false);
  } else if (name == u"progressbarpadding") {
    bar_padding_ = ReadRectValue(name, value);
    DpiScaleRect(bar_padding_, true);
    if (GetWidth() == kSizeAuto || GetHeight() == kSizeAuto)
      NeedParentUpdate();
    else
      Redraw(false);
  } else {
    return Base::SetAttribute(name, value);
  }
  return true;
}

void Slider::ReleaseImages() {
  Base::ReleaseImages();
  for (ImageAttribute& image : thumb_images_)
    image.Release();
}

void Slider::GetThumbSize(Size* out) {
  if (out != nullptr)
    *out = thumb_size_;
}

void Slider::SetThumbSize(const Size* size) {
  if (size != nullptr)
    thumb_size_ = *size;
}

Size Slider::ScaledThumb() const {
  Size size = thumb_size_;
  DpiScaleSize(size, true);
  return size;
}

Rect Slider::GetBarRect() { return deflate(GetPos(), bar_padding_); }

Rect Slider::GetThumbRect() {
  const auto [low, high] = GetRange();
  const double share = (GetValue() - low) / (high - low);
  const Rect& r = GetPos();
  const Size t = ScaledThumb();
  if (IsHorizontal()) {
    const int x = static_cast<int>((r.right - r.left - t.cx) * share + r.left);
    const int y = (r.top + r.bottom - t.cy) / 2;
    return Rect{x, y, x + t.cx, y + t.cy};
  }
  const int y = static_cast<int>((r.bottom - t.cy) - (r.bottom - r.top - t.cy) * share);
  const int x = (r.left + r.right - t.cx) / 2;
  return Rect{x, y, x + t.cx, y + t.cy};
}

void Slider::GetProgressRect(Rect* out) {
  if (out == nullptr)
    return;
  const auto [low, high] = GetRange();
  const Rect r = GetBarRect();
  const Size t = ScaledThumb();
  // The bar fills to the thumb's centre, a whole pixel in as ValueAt takes it.
  if (IsHorizontal()) {
    const int half = t.cx / 2;
    const double right = (r.right - r.left - t.cx) * (GetValue() - low) / (high - low) + half + 0.5;
    *out = Rect{0, 0, static_cast<int>(right), r.height()};
  } else {
    const int half = t.cy / 2;
    const double top = (r.bottom - r.top - t.cy) * (high - GetValue()) / (high - low) + half + 0.5;
    *out = Rect{0, static_cast<int>(top), r.width(), r.height()};
  }
}

double Slider::ValueAt(Point p) {
  const auto [low, high] = GetRange();
  const Rect& r = GetPos();
  const Size t = ScaledThumb();
  if (IsHorizontal()) {
    const int half = t.cx / 2;
    if (p.x >= r.right - half)
      return high;
    if (p.x <= r.left + half)
      return low;
    return low + static_cast<double>(p.x - r.left - half) * (high - low) / (r.right - r.left - t.cx);
  }
  const int half = t.cy / 2;
  if (p.y >= r.bottom - half)
    return low;
  if (p.y <= r.top + half)
    return high;
  return low + static_cast<double>(r.bottom - half - p.y) * (high - low) / (r.bottom - r.top - t.cy);
}

void Slider::SetThumbState(int state) {
  if (state == thumb_state_)
    return;
  thumb_state_ = state;
  Redraw(false);
}

void Slider::Change(double value, int cause) {
  SetValue(value);
  if (Window* window = GetWindow(); window != nullptr)
    window->SendNotify(this, EVENT_VALUECHANGE, static_cast<WParam>(cause), 0);
}

void Slider::DoEvent(_Msg2* msg) {
  const int type = msg->type;
  if (!IsMouseEnabled() && IsMouseEvent(type)) {
    if (GetParent() != nullptr)
      GetParent()->HandleEvent(msg);
    else
      ControlBase::DoEvent(msg);
    return;
  }
  const Point o = GetScrollOffset();
  const Point at{msg->x + o.x, msg->y + o.y};
  switch (type) {
    case EVENT_BUTTONDOWN:
    case EVENT_INTERNAL_PRESS:
    case EVENT_POINTERDOWN:
      if (IsEnabled() && GetThumbRect().contains(at)) {
        SetCaptured(true);
        SetThumbState(kStatePushed);
      }
      return;
    case EVENT_MOUSEMOVE:
    case EVENT_POINTERMOVE:
      if (IsCaptured())
        Change(ValueAt(at), type);
      else
        SetThumbState(GetThumbRect().contains(at) ? kStateHot : kStateNormal);
      return;
    case EVENT_BUTTONUP:
    case EVENT_POINTERUP:
      if (IsCaptured()) {
        SetCaptured(false);
        SetThumbState(kStateNormal);
      }
      // A click anywhere on the slider moves the value there.
      if (IsEnabled())
        Change(ValueAt(at), type);
      return;
    case EVENT_MOUSELEAVE: SetThumbState(kStateNormal); break;
    case EVENT_SCROLLWHEEL: {
      // A step a notch; notches that came together take as many.
      const auto wheel = static_cast<intptr_t>(msg->wparam);
      const double notches = static_cast<double>(std::max<intptr_t>(1, std::abs(wheel) / vq::win::WHEEL_DELTA));
      Change(GetValue() + (wheel > 0 ? step_ : -step_) * notches, type);
      return;
    }
    case EVENT_INTERNAL_CONTEXTMENU: return;
    default: break;
  }
  Base::DoEvent(msg);
}

void Slider::PaintStateImages(IRender* render) {
  Base::PaintStateImages(render);
  const Rect thumb = GetThumbRect();
  Rect round = thumb_round_;
  DpiScaleRect(round, true);
  PaintStateColor(render, thumb_colors_, thumb, round, thumb_state_);
  bool drawn = false;
  if (IsCaptured())
    drawn = DrawImage(render, thumb_images_[kStatePushed], thumb, -1);
  else if (thumb_state_ == kStateHot)
    drawn = DrawImage(render, thumb_images_[kStateHot], thumb, -1);
  if (!drawn)
    DrawImage(render, thumb_images_[kStateNormal], thumb, -1);
}

}  // namespace zuruva
