#include "zuruva/controls/virtual_list.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "zuruva/core/skin_errors.h"

namespace zuruva {
namespace {

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

int ScaledBy(const BoxBase& box, int value) {
  box.DpiScale(value, true);
  return value;
}

// n × (extent + margin) − margin, in 64 bits.
int64_t ExtentOf(int64_t n, int64_t extent, int64_t margin) { return n * (extent + margin) - margin; }

}  // namespace

VirtualList::VirtualList(int orientation) : orientation_(orientation) {
  if (IsHorizontal())
    SetLayout(std::make_unique<VirtualHLayout>(this));
  else
    SetLayout(std::make_unique<VirtualVLayout>(this));
}

int VirtualList::ItemExtent() const {
  if (const auto* v = dynamic_cast<const VirtualVLayout*>(GetLayout()); v != nullptr && !IsHorizontal())
    return ScaledBy(*this, v->GetItemHeight());
  if (const auto* h = dynamic_cast<const VirtualHLayout*>(GetLayout()); h != nullptr && IsHorizontal())
    return ScaledBy(*this, h->GetItemWidth());
  return 0;
}

int64_t VirtualList::ContentExtent(int n) const {
  return ExtentOf(n < 0 ? RequestCount() : n, ItemExtent(), GetLayout()->GetScaledChildMargin());
}

int64_t VirtualList::GetContentHeight(int n) const { return IsHorizontal() ? 0 : ContentExtent(n); }
int64_t VirtualList::GetContentWidth(int n) const { return IsHorizontal() ? ContentExtent(n) : 0; }

int64_t VirtualList::ScrollOffset() const {
  const ScrollBar* bar = IsHorizontal() ? GetHorizontalScrollBar() : GetVerticalScrollBar();
  return bar != nullptr ? bar->GetScrollPos() : 0;
}

void VirtualList::FullRefresh() {
  items_.Forget();
  const Rect inner = GetContentRect();
  const int64_t extent = ItemExtent();
  const int64_t stride = extent + GetLayout()->GetScaledChildMargin();
  const int64_t room = IsHorizontal() ? inner.width() : inner.height();
  // Without an extent (or with a stride that does not advance) one control
  // is all the list can place.
  items_.set_capacity(extent == 0 || stride <= 0 ? 1 : ClampToInt(room / stride + 2));
  const int controls_before = GetCount();
  const WeakRef alive = GetWeakRef();
  const int count = RequestCount();
  items_.MatchCount(count, items_.capacity());
  if (alive.expired())
    return;
  if (RequestCount() > GetCount()) {
    if (count < 1)
      return;
    BindVisibleItems();
    NeedUpdate();
    return;
  }
  // Every data item has its own control: a plain list.
  if (controls_before == items_.capacity()) {
    if (auto* h = dynamic_cast<HLayout*>(GetLayout()))
      h->HLayout::Arrange(children(), ControlBase::GetPos());
    else if (auto* v = dynamic_cast<VLayout*>(GetLayout()))
      v->VLayout::Arrange(children(), ControlBase::GetPos());
  }
  const std::vector<ControlBase*> controls = children();
  for (size_t k = 0; k < controls.size() && !alive.expired(); ++k)
    items_.Bind(controls[k], static_cast<int>(k));
  if (alive.expired())
    return;
  const ScrollBar* bar = IsHorizontal() ? GetHorizontalScrollBar() : GetVerticalScrollBar();
  if (bar != nullptr && bar->GetScrollRange() > 0)
    NeedUpdate();
}

void VirtualList::BindVisibleItems() {
  items_.Forget();
  const WeakRef alive = GetWeakRef();
  const int count = RequestCount();
  const Rect inner = GetContentRect();
  const int64_t extent = ItemExtent();
  const int64_t margin = GetLayout()->GetScaledChildMargin();
  const int64_t stride = extent + margin;
  const int64_t first = stride > 0 ? ScrollOffset() / stride : 0;
  int64_t at = (IsHorizontal() ? inner.left : inner.top) + stride * first;
  const std::vector<ControlBase*> controls = children();
  for (size_t k = 0; k < controls.size() && !alive.expired(); ++k) {
    const int a = ClampCoordinate(at);
    const int b = ClampCoordinate(at + extent);
    controls[k]->SetPos(IsHorizontal() ? Rect{a, inner.top, b, inner.bottom} : Rect{inner.left, a, inner.right, b});
    at += stride;
    if (first + static_cast<int64_t>(k) < count && !alive.expired())
      items_.Bind(controls[k], static_cast<int>(first + static_cast<int64_t>(k)));
  }
}

void VirtualList::SetScrollPos(int x, int y) {
  const Point before = GetScrollPos();
  const WeakRef alive = GetWeakRef();
  ListBoxBase::SetScrollPos(x, y);
  if (alive.expired() || GetScrollPos() == before)
    return;
  if (RequestCount() > GetCount())
    BindVisibleItems();
}

void VirtualList::EnsureVisible(int index) {
  if (index < 0 || index >= RequestCount())
    return;
  const int64_t extent = ItemExtent();
  if (extent <= 0)
    return;  // nothing to measure the rows by
  const int64_t pos = ScrollOffset();
  const int64_t first = pos / extent;
  const int64_t top = ContentExtent(index);
  const Rect inner = GetContentRect();
  const int64_t view = IsHorizontal() ? inner.width() : inner.height();
  if (top >= pos && top + extent <= pos + view)
    return;
  // Below: its far edge at the far edge of the control; above: at the top.
  const int64_t to = index > first ? ContentExtent(index + 1) - (IsHorizontal() ? GetPosWidth() : GetPosHeight())
                                   : ContentExtent(index);
  if (IsHorizontal())
    SetScrollPos(ClampCoordinate(to), 0);
  else
    SetScrollPos(0, ClampCoordinate(to));
}

// The layouts.

namespace {

// Arranges virtually while the list has fewer item controls than data
// items: the content's whole extent, the controls at the rows in view.
// Otherwise the plain linear arrangement.
template <typename Linear>
Size ArrangeVirtually(Linear& layout, const std::vector<ControlBase*>& children, const Rect& rect) {
  auto* list = dynamic_cast<VirtualList*>(layout.owner());
  const int count = list != nullptr ? list->RequestCount() : 0;
  if (list == nullptr || static_cast<int64_t>(children.size()) >= count)
    return layout.Linear::Arrange(children, rect);
  const Size content = std::is_same_v<Linear, VLayout>
                           ? Size{rect.width(), ClampCoordinate(list->GetContentHeight(count))}
                           : Size{ClampCoordinate(list->GetContentWidth(count)), rect.height()};
  list->BindVisibleItems();
  return content;
}

}  // namespace

bool VirtualVLayout::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (name != u"itemheight")
    return VLayout::SetAttribute(name, value);
  item_height_ = ReadGeometryValue(name, value);
  return true;
}

Size VirtualVLayout::Arrange(const std::vector<ControlBase*>& children, const Rect& rect) {
  return ArrangeVirtually<VLayout>(*this, children, rect);
}

bool VirtualHLayout::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (name != u"itemwidth")
    return HLayout::SetAttribute(name, value);
  item_width_ = ReadGeometryValue(name, value);
  return true;
}

Size VirtualHLayout::Arrange(const std::vector<ControlBase*>& children, const Rect& rect) {
  return ArrangeVirtually<HLayout>(*this, children, rect);
}

}  // namespace zuruva
