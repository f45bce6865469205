// TileLayout: a grid of equal cells, filled row by row. The column count
// follows from the width and the item width unless "columns" fixes it; each
// tile is centred in its cell, and a row is as high as its highest tile.
#include <algorithm>

#include "zuruva/core/box_base.h"
#include "zuruva/core/layout.h"
#include "zuruva/core/skin_errors.h"

namespace zuruva {
namespace {

bool InFlow(const ControlBase* child) { return child->IsVisible() && child->GetFloat() == 0; }

// The in-flow tiles from `from` on, at most `count` of them.
std::vector<ControlBase*> NextTiles(const std::vector<ControlBase*>& children, size_t from, int64_t count) {
  std::vector<ControlBase*> tiles;
  for (size_t i = from; i < children.size() && static_cast<int64_t>(tiles.size()) < count; ++i) {
    if (InFlow(children[i]))
      tiles.push_back(children[i]);
  }
  return tiles;
}

// The height of a row: its highest tile with margins, every tile measured
// with the width of the row's first cell.
int64_t RowHeight(const std::vector<ControlBase*>& row, int64_t cell_width, int64_t columns, int64_t gap) {
  int64_t height = 0;
  for (size_t k = 0; k < row.size(); ++k) {
    const Rect m = row[k]->GetScaledMargin();
    const bool edge = k == 0 || static_cast<int64_t>(k) == columns - 1;
    const int64_t w = cell_width - m.left - m.right - (edge ? gap / 2 : gap);
    const int limited = ClampToLimits(ClampCoordinate(w), row[k]->GetScaledMinWidth(), row[k]->GetScaledMaxWidth());
    const Size e = row[k]->EstimateSize(Size{limited, 9999});
    const int h = ClampToLimits(e.cy, row[k]->GetScaledMinHeight(), row[k]->GetScaledMaxHeight());
    height = std::max(height, int64_t{m.top} + m.bottom + h);
  }
  return height;
}

// Centres a tile in its area; a stretch size takes the whole area.
void PlaceTile(ControlBase* tile, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  Size e = tile->EstimateSize(Size{ClampCoordinate(right - left), ClampCoordinate(bottom - top)});
  if (e.cx == kSizeStretch)
    e.cx = ClampCoordinate(right - left);
  if (e.cy == kSizeStretch)
    e.cy = ClampCoordinate(bottom - top);
  e = ClampSizeToLimits(*tile, e);
  const int64_t x0 = (left + right - e.cx) / 2;
  const int64_t y0 = (top + bottom - e.cy) / 2;
  tile->SetPos(Rect{ClampCoordinate(x0), ClampCoordinate(y0), ClampCoordinate(x0 + e.cx), ClampCoordinate(y0 + e.cy)});
}

}  // namespace

bool TileLayout::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (name == u"itemsize") {
    const Size size = ReadSizeValue(name, value);
    if (size.cx != item_size_.cx || size.cy != item_size_.cy) {
      item_size_ = size;
      owner()->NeedUpdate();
    }
    return true;
  }
  if (name == u"columns") {
    SetColumns(ReadIntValue(name, value), true);
    return true;
  }
  return Layout::SetAttribute(name, value);
}

Size TileLayout::GetScaledItemSize() const {
  Size size = item_size_;
  owner()->DpiScaleSize(size, true);
  return size;
}

void TileLayout::SetColumns(int columns, bool clear_auto) {
  if (columns < 1)
    return;
  columns_ = columns;
  if (clear_auto)
    auto_columns_ = false;
  owner()->NeedUpdate();
}

Size TileLayout::Arrange(const std::vector<ControlBase*>& children, const Rect& rect) {
  const int64_t width = int64_t{rect.right} - rect.left;
  const Size item = GetScaledItemSize();
  if (auto_columns_ && item.cx > 0)
    columns_ = ClampCoordinate(width / item.cx);
  // Without an item width or a column count the grid has one column.
  const int64_t columns = std::max(columns_, 1);
  const int64_t cell = width / columns;
  const int64_t extra = width - columns * cell;  // the first cells of a row are a pixel wider
  const int64_t gap = GetScaledChildMargin();
  const int64_t half = gap / 2;
  int64_t x = rect.left, row_top = rect.top, row_height = 0, extra_left = extra, last_bottom = rect.top;
  int64_t placed = 0;
  for (size_t index = 0; index < children.size(); ++index) {
    ControlBase* tile = children[index];
    if (!tile->IsVisible())
      continue;
    if (tile->GetFloat() != 0) {
      PlaceChild(tile, rect);
      continue;
    }
    int64_t cell_right = x + cell;
    if (extra_left > 0) {
      ++cell_right;
      --extra_left;
    }
    if (placed % columns == 0)
      row_height = RowHeight(NextTiles(children, index, columns), cell_right - x, columns, gap);
    const Rect m = tile->GetScaledMargin();
    PlaceTile(tile, x + half + m.left, row_top + m.top, cell_right - m.right - half, row_top + row_height);
    last_bottom = row_top + row_height;
    ++placed;
    if (placed % columns == 0) {
      x = rect.left;
      row_top += row_height + gap;
      extra_left = extra;
      row_height = 0;
    } else {
      x = cell_right;
    }
  }
  return Size{ClampCoordinate(width), ClampCoordinate(last_bottom - rect.top)};
}

Size TileLayout::EstimateSize(const std::vector<ControlBase*>& children, Size available) {
  BoxBase* box = owner();
  const int width = box->ControlBase::EstimateSize(available).cx;
  const Size item = GetScaledItemSize();
  if (auto_columns_ && item.cx > 0) {
    int64_t room = box->GetScaledWidth();
    if (room == kSizeStretch) {
      const Rect m = box->GetScaledMargin();
      room = int64_t{available.cx} - m.left - m.right;
    }
    columns_ = ClampCoordinate(room / item.cx);
  }
  const int64_t columns = std::max(columns_, 1);
  const int64_t count = std::count_if(children.begin(), children.end(), [](const ControlBase* c) {
    return c->IsVisible();  // floating ones too
  });
  if (count == 0)
    return Size{width, 0};
  const int64_t rows = (count + columns - 1) / columns;
  const Rect pad = GetScaledPadding();
  const int64_t height =
      (rows - 1) * GetScaledChildMargin() + rows * children.front()->GetScaledHeight() + pad.top + pad.bottom;
  return Size{width, ClampCoordinate(height)};
}

}  // namespace zuruva
