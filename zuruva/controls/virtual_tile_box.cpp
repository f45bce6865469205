#include "zuruva/controls/virtual_tile_box.h"

#include <algorithm>
#include <vector>

namespace zuruva {
namespace {

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

VirtualTileBox::VirtualTileBox() { SetLayout(std::make_unique<VirtualTileLayout>(this)); }

VirtualTileLayout* VirtualTileBox::GetTileLayout() const { return dynamic_cast<VirtualTileLayout*>(GetLayout()); }

int VirtualTileBox::ItemsPerStep() const {
  const VirtualTileLayout* layout = GetTileLayout();
  return layout == nullptr ? 1 : layout->GetColumnCount();
}

void VirtualTileBox::FullRefresh() {
  VirtualTileLayout* layout = GetTileLayout();
  if (layout == nullptr)
    return;
  items_.Forget();
  const Rect inner = GetContentRect();
  const Size item = layout->GetScaledItemSize();
  const int64_t margin = layout->GetScaledChildMargin();
  if (layout->IsAutoColumns()) {
    const int64_t cell = margin + item.cx;
    const int64_t fit = item.cx > 0 && cell > 0 ? inner.width() / cell : 0;
    layout->SetColumns(fit != 0 ? ClampToInt(fit) : 1, false);
  }
  // A row that does not advance fits no row count: the two spare rows are
  // all there is then.
  const int64_t row = margin + item.cy;
  const int64_t rows = (row > 0 ? inner.height() / row : 0) + 2;
  items_.set_capacity(ClampToInt(rows * layout->GetColumnCount()));
  const WeakRef alive = GetWeakRef();
  const int count = RequestCount();
  items_.MatchCount(count, items_.capacity());
  if (alive.expired() || count <= 0)
    return;
  layout->PlaceVisibleItems();
  if (!alive.expired())
    NeedUpdate();
}

void VirtualTileBox::SetScrollPos(int x, int y) {
  const Point before = GetScrollPos();
  const WeakRef alive = GetWeakRef();
  ListBoxBase::SetScrollPos(x, y);
  if (alive.expired() || GetScrollPos() == before)
    return;
  if (VirtualTileLayout* layout = GetTileLayout())
    layout->PlaceVisibleItems();
}

void VirtualTileBox::EnsureVisible(int index) {
  const VirtualTileLayout* layout = GetTileLayout();
  if (layout == nullptr || index < 0 || index >= RequestCount() || GetVerticalScrollBar() == nullptr)
    return;
  const int64_t pos = GetVerticalScrollBar()->GetScrollPos();
  const int64_t columns = layout->GetColumnCount();
  const int64_t row = int64_t{layout->GetScaledItemSize().cy} + layout->GetScaledChildMargin();
  const int64_t first_index = row > 0 ? columns * (pos / row) : 0;
  // The item's top is the top of its row.
  const int64_t top = index / columns * row;
  if (top >= pos && top <= pos + GetContentRect().height())
    return;
  const int64_t to = index > first_index ? layout->GetContentHeight(index + 1) - GetPosHeight() : top;
  SetScrollPos(0, ClampCoordinate(to));
}

// The layout.

VirtualTileBox* VirtualTileLayout::Box() const { return dynamic_cast<VirtualTileBox*>(owner()); }

int64_t VirtualTileLayout::GetContentHeight(int n) const {
  const int64_t columns = GetColumnCount();
  const Size item = GetScaledItemSize();
  const int64_t margin = GetScaledChildMargin();
  if (n >= 0 && n <= columns)
    return item.cy + margin;
  int64_t count = n;
  if (n < 0)
    count = Box() != nullptr ? Box()->RequestCount() : 0;
  if (count <= 0)
    return 0;
  const int64_t rows = (count + columns - 1) / columns;
  return rows * item.cy + (rows - 1) * margin;
}

Size VirtualTileLayout::Arrange(const std::vector<ControlBase*>& /*children*/, const Rect& rect) {
  const Size content{rect.width(), ClampCoordinate(std::max<int64_t>(rect.height(), GetContentHeight(-1)))};
  PlaceVisibleItems();
  return content;
}

Size VirtualTileLayout::EstimateSize(const std::vector<ControlBase*>& /*children*/, Size available) {
  Size own = owner()->ControlBase::EstimateSize(available);
  if (own.cx == kSizeAuto || own.cx == 0) {
    const int64_t columns = GetColumnCount();
    own.cx = ClampCoordinate(columns * GetScaledItemSize().cx + (columns - 1) * GetScaledChildMargin());
  }
  return own;
}

void VirtualTileLayout::PlaceVisibleItems() {
  VirtualTileBox* box = Box();
  if (box == nullptr)
    return;
  const WeakRef alive = box->GetWeakRef();
  const Rect inner = box->GetContentRect();
  const Size item = GetScaledItemSize();
  const int64_t margin = GetScaledChildMargin();
  const int count = box->RequestCount();
  const ScrollBar* bar = box->GetVerticalScrollBar();
  const int64_t pos = bar != nullptr ? bar->GetScrollPos() : 0;
  const int64_t columns = GetColumnCount();
  const int64_t row = item.cy + margin;
  const int64_t first_row = row > 0 ? pos / row : 0;
  int64_t index = first_row * columns;
  int64_t y = inner.top + first_row * row;
  int64_t x = inner.left;
  box->items_.Forget();
  const std::vector<ControlBase*> controls = box->children();
  for (size_t k = 0; k < controls.size() && !alive.expired(); ++k) {
    ControlBase* tile = controls[k];
    tile->SetPos(
        Rect{ClampCoordinate(x), ClampCoordinate(y), ClampCoordinate(x + item.cx), ClampCoordinate(y + item.cy)});
    if (index < count) {
      if (!tile->IsVisible())
        tile->SetFadeVisible(true);
      box->items_.Bind(tile, static_cast<int>(index));
    } else {
      tile->SetFadeVisible(false);
    }
    ++index;
    if ((static_cast<int64_t>(k) + 1) % columns == 0) {
      y += row;
      x = inner.left;
    } else {
      x += item.cx + margin;
    }
  }
}

}  // namespace zuruva
