#include "zuruva/core/control_base.h"

#include <algorithm>

#include "zuruva/core/accessible.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/dpi.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/text_utils.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

bool IsSizeValue(int value) { return value >= 0 || value == kSizeStretch || value == kSizeAuto; }

}  // namespace

int ClampToLimits(int value, int minimum, int maximum) {
  value = std::max(value, minimum);
  if (maximum >= 0)
    value = std::min(value, maximum);
  return value;
}

Size ClampSizeToLimits(const ControlBase& control, Size size) {
  return Size{ClampToLimits(size.cx, control.GetScaledMinWidth(), control.GetScaledMaxWidth()),
              ClampToLimits(size.cy, control.GetScaledMinHeight(), control.GetScaledMaxHeight())};
}

ControlBase::ControlBase() = default;

ControlBase::~ControlBase() {
  // Clients holding the provider find it without an owner from now on.
  DetachProvider(accessible_);
  if (window_ != nullptr)
    window_->ForgetControl(this);
}

IRawElementProviderSimple* ControlBase::GetAccessibleProvider() {
  if (accessible_ == nullptr)
    accessible_ = CreateControlProvider(this);
  return accessible_;
}

void ControlBase::SetManager(Window* window, BoxBase* parent, bool init) {
  window_ = window;
  parent_ = parent;
  if (init && parent != nullptr)
    Init();
}

void ControlBase::Init() { DoInit(); }

bool ControlBase::IsAncestorOf(const ControlBase* other) const {
  for (const ControlBase* c = other; c != nullptr; c = c->parent_) {
    if (c == this)
      return true;
  }
  return false;
}

void ControlBase::SetName(const char16_t* name) {
  if (name != nullptr)
    name_ = name;
}

void ControlBase::SetDataId(const char16_t* id) {
  if (id != nullptr)
    data_id_ = id;
}

void ControlBase::SetTagName(const char16_t* tag) { tag_name_ = tag != nullptr ? tag : u""; }

ImageAttribute* ControlBase::GetMainImage() {
  if (!bk_image_.file.empty())
    return &bk_image_;
  return images_.GetFirstImage(kImageStatus);
}

const char16_t* ControlBase::GetToolTip() const {
  static std::u16string buffer;
  if (!tooltip_text_.empty())
    buffer = tooltip_text_;
  else if (!tooltip_text_id_.empty())
    buffer = GetLangText(tooltip_text_id_.c_str());
  else
    buffer.clear();
  return buffer.c_str();
}

void ControlBase::SetToolTipText(const char16_t* text) {
  if (text == nullptr)
    return;
  std::u16string value(text);
  ReplaceAll(u"<n>", u"\r\n", value);
  tooltip_text_ = std::move(value);
  RedrawIfVisible();
}

void ControlBase::SetToolTipTextId(const char16_t* id) {
  if (id == nullptr || tooltip_text_id_ == id)
    return;
  tooltip_text_id_ = id;
  Redraw(false);
}

// Visibility, enabling and focus.

void ControlBase::SetInternVisible(bool visible) {
  intern_visible_ = visible;
  if (!visible && window_ != nullptr && window_->GetFocusControl() == this)
    window_->SetFocusControl(nullptr);
  if (!IsVisible())
    StopAnimation(-1);
}

void ControlBase::SetVisible(bool visible) {
  if (visible == visible_)
    return;
  const bool was_visible = IsVisible();
  visible_ = visible;
  focused_ = false;
  if (!visible && window_ != nullptr && window_->GetFocusControl() == this)
    window_->SetFocusControl(nullptr);
  if (IsVisible() != was_visible)
    NeedParentUpdate();
  if (!IsVisible())
    StopAnimation(-1);
}

void ControlBase::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  state_ = enabled ? kStateNormal : kStateDisabled;
  RedrawIfVisible();
}

void ControlBase::SetFocus() {
  if (!no_focus_ && window_ != nullptr)
    window_->SetFocusControl(this);
}

// Size rules.

void ControlBase::SetMargin(const Rect& margin) {
  if (margin == margin_)
    return;
  margin_ = margin;
  NeedParentUpdate();
}

void ControlBase::SetSizeField(int& field, int value, bool relayout) {
  if (!IsSizeValue(value) || value == field)
    return;
  field = value;
  if (relayout)
    NeedParentUpdate();
  else
    estimate_pending_ = true;
}

void ControlBase::SetWidth(int width, bool relayout) { SetSizeField(width_, width, relayout); }
void ControlBase::SetHeight(int height, bool relayout) { SetSizeField(height_, height, relayout); }

void ControlBase::SetLimitField(int& field, int value) {
  if (value == field)
    return;
  field = value;
  // A floating control's size does not move its siblings.
  float_ != 0 ? NeedUpdate() : NeedParentUpdate();
}

void ControlBase::SetMinWidth(int value) {
  if (value >= 0)
    SetLimitField(min_width_, value);
}

void ControlBase::SetMinHeight(int value) {
  if (value >= 0)
    SetLimitField(min_height_, value);
}

void ControlBase::SetMaxWidth(int value) { SetLimitField(max_width_, value); }
void ControlBase::SetMaxHeight(int value) { SetLimitField(max_height_, value); }

void ControlBase::SetFloat(int value) {
  if (value == float_)
    return;
  float_ = value;
  NeedParentUpdate();
}

// Scaling.

int ControlBase::GetDpiScale() const { return window_ != nullptr ? window_->GetDpiScale() : 100; }

void ControlBase::DpiScale(int& value, bool to_device) const {
  if (window_ != nullptr)
    value = DpiScaleBy(value, window_->GetDpiScale(), to_device);
  else
    ::zuruva::DpiScale(value, to_device);
}

void ControlBase::DpiScaleSize(Size& size, bool to_device) const {
  if (window_ != nullptr)
    DpiScaleSizeBy(size, window_->GetDpiScale(), to_device);
  else
    ::zuruva::DpiScaleSize(size, to_device);
}

void ControlBase::DpiScaleRect(Rect& rect, bool to_device) const {
  if (window_ != nullptr)
    DpiScaleRectBy(rect, window_->GetDpiScale(), to_device);
  else
    ::zuruva::DpiScaleRect(rect, to_device);
}

int ControlBase::GetScaledWidth() const {
  int value = width_;
  if (value > 0)
    DpiScale(value, true);
  return value;
}

int ControlBase::GetScaledHeight() const {
  int value = height_;
  if (value > 0)
    DpiScale(value, true);
  return value;
}

namespace {

int ScaledLimit(const ControlBase& control, int value) {
  if (value >= 0 && value < INT_MAX)
    control.DpiScale(value, true);
  return value;
}

}  // namespace

int ControlBase::GetScaledMinWidth() const { return ScaledLimit(*this, min_width_); }
int ControlBase::GetScaledMinHeight() const { return ScaledLimit(*this, min_height_); }
int ControlBase::GetScaledMaxWidth() const { return ScaledLimit(*this, max_width_); }
int ControlBase::GetScaledMaxHeight() const { return ScaledLimit(*this, max_height_); }

Rect ControlBase::GetScaledMargin() const {
  Rect r = margin_;
  DpiScaleRect(r, true);
  return r;
}

Rect ControlBase::GetScaledBorderRound() const {
  Rect r = border_round_;
  DpiScaleRect(r, true);
  return r;
}

Rect ControlBase::GetScaledShadowRound() const {
  Rect r = shadow_round_;
  DpiScaleRect(r, true);
  return r;
}

Rect ControlBase::GetScaledDefaultShadowRound() const {
  Rect r{2, 2, 2, 2};
  DpiScaleRect(r, true);
  return r;
}

int ControlBase::GetScaledBorderSize() const {
  int value = border_size_;
  DpiScale(value, true);
  return value;
}

int ControlBase::GetScaledToolTipWidth() const {
  int value = tooltip_width_;
  DpiScale(value, true);
  return value;
}

// Layout requests.

void ControlBase::Redraw(bool force) {
  if (!force && !IsVisible())
    return;
  cache_dirty_ = 1;
  if (window_ != nullptr)
    window_->Invalidate(GetScrolledPos());
}

void ControlBase::Invalidate() {
  if (!IsVisible())
    return;
  estimate_pending_ = true;
  arrange_pending_ = true;
  Redraw(false);
  if (window_ != nullptr)
    window_->SetNeedLayout(true);
}

void ControlBase::NeedUpdate() {
  if (GetScaledWidth() != kSizeAuto && GetScaledHeight() != kSizeAuto)
    Invalidate();
  else
    NeedParentUpdate();
}

void ControlBase::NeedParentUpdate() {
  estimate_pending_ = true;
  if (window_ == nullptr || window_->GetRoot() == nullptr) {
    if (parent_ != nullptr)
      parent_->Invalidate();
    else
      Invalidate();
    return;
  }
  for (ControlBase* a = parent_; a != nullptr; a = a->parent_) {
    // A box of fixed size keeps its size whatever its content does.
    if (a->GetScaledWidth() != kSizeAuto && a->GetScaledHeight() != kSizeAuto) {
      a->Invalidate();
      return;
    }
    a->estimate_pending_ = true;
  }
  window_->GetRoot()->Invalidate();
}

void ControlBase::RelayoutOrRedraw() {
  if (GetScaledWidth() == kSizeAuto || GetScaledHeight() == kSizeAuto)
    NeedParentUpdate();
  else
    Redraw(false);
}

// Position and size.

Point ControlBase::GetScrollOffset() const {
  if (parent_ != nullptr && float_ != 0) {
    // Floating children of a scrolling box (its scroll bars) stay put,
    // whichever way it scrolls.
    const BoxBase::ScrollState s = parent_->GetScrollState();
    if (s.vertical || s.horizontal)
      return Point{};
  }
  for (const BoxBase* a = parent_; a != nullptr; a = a->GetParent()) {
    const BoxBase::ScrollState s = a->GetScrollState();
    if (s.vertical || s.horizontal)
      return s.pos;
  }
  return Point{};
}

Rect ControlBase::GetScrolledPos() const {
  const Point o = GetScrollOffset();
  return offset(pos_, -o.x, -o.y);
}

bool ControlBase::HitTest(Point client) const {
  const Point o = GetScrollOffset();
  return pos_.contains(Point{client.x + o.x, client.y + o.y});
}

void ControlBase::SetPos(const Rect& rect) {
  Rect r = rect;
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  if (r == pos_) {
    arrange_pending_ = false;
    return;
  }
  const Rect old = pos_.empty() ? r : pos_;
  pos_ = r;
  if (window_ == nullptr)
    return;
  if (!notifying_pos_) {
    const WeakRef alive = GetWeakRef();
    notifying_pos_ = true;
    window_->SendNotify(this, EVENT_POSCHANGED, 0, 0);
    if (alive.expired())
      return;
    notifying_pos_ = false;
  }
  arrange_pending_ = false;
  const Point o = GetScrollOffset();
  Rect moved = offset(bounds_union(old, r), -o.x, -o.y);
  for (const ControlBase* a = parent_; a != nullptr; a = a->parent_) {
    moved = intersect(moved, a->pos_);
    if (moved.empty())
      return;
  }
  window_->Invalidate(moved);
}

Size ControlBase::EstimateSize(Size available) {
  const int sw = GetScaledWidth();
  const int sh = GetScaledHeight();
  if (sw != kSizeAuto && sh != kSizeAuto)
    return Size{sw, sh};
  if (!estimate_pending_)
    return estimated_size_;
  ImageAttribute* image = GetMainImage();
  if (image != nullptr && image->source.left != -1 && image->source.top != -1 && image->source.right != -1 &&
      image->source.bottom != -1) {
    // A source rect fixes the size once and for all.
    const int w = image->source.width();
    const int h = image->source.height();
    if (IsSizeValue(w) && w != width_ && w != sw) {
      width_ = w;
      NeedParentUpdate();
    }
    if (IsSizeValue(h) && h != height_ && h != sh) {
      height_ = h;
      NeedParentUpdate();
    }
    return Size{GetScaledWidth(), GetScaledHeight()};
  }
  Size result{sw, sh};
  if (image != nullptr) {
    LoadImage(*image);
    if (image->IsLoaded()) {
      Size pixels{image->image()->width(), image->image()->height()};
      if (!image->image()->is_svg())  // SVG is rasterised at device size already
        DpiScaleSize(pixels, true);
      if (sw == kSizeAuto)
        result.cx = pixels.cx;
      if (sh == kSizeAuto)
        result.cy = pixels.cy;
    }
  }
  estimate_pending_ = false;
  const Size text = EstimateTextSize(available);
  if (sw == kSizeAuto)
    result.cx = std::max(result.cx, text.cx);
  if (sh == kSizeAuto)
    result.cy = std::max(result.cy, text.cy);
  estimated_size_ = result;
  return result;
}

ControlBase* ControlBase::FindControl(FindProc proc, void* data, uint32_t flags, Point /*offset*/) {
  if ((flags & kFindVisible) != 0 && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled())
    return nullptr;
  if ((flags & kFindHitTest) != 0 && (!IsMouseEnabled() || !pos_.contains(*static_cast<const Point*>(data))))
    return nullptr;
  return proc(this, data);
}

}  // namespace zuruva
