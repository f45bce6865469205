#include "zuruva/core/layout.h"

#include <algorithm>

#include "zuruva/core/box_base.h"
#include "zuruva/core/skin_errors.h"

namespace zuruva {

int ClampCoordinate(int64_t value) { return static_cast<int>(std::clamp(value, -kMaxCoordinate, kMaxCoordinate)); }

int Layout::Scaled(int value) const {
  owner_->DpiScale(value, true);
  return value;
}

bool Layout::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (name == u"padding") {
    SetPadding(ReadRectValue(name, value));
    return true;
  }
  if (name == u"childmargin") {
    SetChildMargin(ReadGeometryValue(name, value));
    return true;
  }
  return false;
}

Rect Layout::GetScaledPadding() const {
  Rect r = padding_;
  owner_->DpiScaleRect(r, true);
  return r;
}

void Layout::SetPadding(const Rect& padding) {
  padding_ = padding;
  owner_->NeedUpdate();
}

int Layout::GetScaledChildMargin() const { return Scaled(child_margin_); }

void Layout::SetChildMargin(int margin) {
  child_margin_ = margin;
  owner_->NeedUpdate();
}

Size Layout::PlaceChild(ControlBase* child, const Rect& rect) {
  if (!child->IsVisible())
    return Size{};
  const Rect m = child->GetScaledMargin();
  const int64_t left = int64_t{rect.left} + m.left;
  const int64_t top = int64_t{rect.top} + m.top;
  const int64_t right = int64_t{rect.right} - m.right;
  const int64_t bottom = int64_t{rect.bottom} - m.bottom;
  const int avail_w = ClampCoordinate(right - left);
  const int avail_h = ClampCoordinate(bottom - top);
  Size size = child->EstimateSize(Size{avail_w, avail_h});
  if (child->GetWidth() == kSizeAuto && child->GetHeight() == kSizeAuto && child->GetMaxWidth() == kSizeStretch &&
      size.cx > std::max(avail_w, 0)) {
    // Measure an automatic text at the width there is, so that it wraps.
    int width = std::max(avail_w, 0);
    child->DpiScale(width, false);
    child->SetWidth(width, false);
    size = child->EstimateSize(Size{avail_w, avail_h});
    child->SetWidth(kSizeAuto, false);
  }
  if (size.cx == kSizeStretch)
    size.cx = std::max(avail_w, 0);
  if (size.cy == kSizeStretch)
    size.cy = std::max(avail_h, 0);
  size = ClampSizeToLimits(*child, size);
  int64_t x = left;
  if (child->GetHAlign() == 2)
    x = right - size.cx;
  else if (child->GetHAlign() == 1)
    x = left + (right - size.cx - left) / 2;
  int64_t y = top;
  if (child->GetVAlign() == 2)
    y = bottom - size.cy;
  else if (child->GetVAlign() == 1)
    y = top + (bottom - size.cy - top) / 2;
  child->SetPos(
      Rect{ClampCoordinate(x), ClampCoordinate(y), ClampCoordinate(x + size.cx), ClampCoordinate(y + size.cy)});
  return size;
}

Size Layout::Arrange(const std::vector<ControlBase*>& children, const Rect& rect) {
  Size extent;
  for (ControlBase* child : children) {
    if (!child->IsVisible() || child->GetParent() != owner_)
      continue;
    const Size s = PlaceChild(child, rect);
    extent.cx = std::max(extent.cx, s.cx);
    extent.cy = std::max(extent.cy, s.cy);
  }
  return extent;
}

Size Layout::EstimateSize(const std::vector<ControlBase*>& children, Size available) {
  int64_t width = 0;
  int64_t height = 0;
  for (ControlBase* child : children) {
    if (!child->IsVisible())
      continue;
    const Size e = ClampSizeToLimits(*child, child->EstimateSize(available));
    const Rect m = child->GetScaledMargin();
    width = std::max(width, int64_t{m.left} + m.right + e.cx);
    height = std::max(height, int64_t{m.top} + m.bottom + e.cy);
  }
  const Rect pad = GetScaledPadding();
  return Size{ClampCoordinate(width + pad.left + pad.right), ClampCoordinate(height + pad.top + pad.bottom)};
}

}  // namespace zuruva
