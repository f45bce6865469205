// A grid of equal tiles over any number of data items ("VirtualTileBox"),
// scrolled vertically, in which only the rows in view plus two have item
// controls: (inner height / (item height + margin) + 2) × columns of them.
// The layout's "itemsize", "columns" (automatic unless given: as many as
// fit the inner width) and "childmargin" shape the grid. A scroll moves the
// controls to the rows in view and binds them; controls past the count
// are hidden. It needs "vscrollbar". UI thread only.
#pragma once

#include "zuruva/controls/virtual_items.h"

namespace zuruva {

class VirtualTileLayout;

class VirtualTileBox final : public VirtualListT<VirtualTileBox, IVirtualTileBox> {
 public:
  VirtualTileBox();

  // Places and binds the controls again after a change of position.
  void SetScrollPos(int x, int y) override;
  // Scrolls the row of a data index into view. Both faces take a data
  // index: the list's own deferred scroll of its selection ends here too.
  void EnsureVisible(int index) override;

  bool IsHorizontal() const { return false; }
  // The arrow keys move one row of tiles.
  int ItemsPerStep() const;
  void FullRefresh();
  VirtualTileLayout* GetTileLayout() const;

 private:
  friend class VirtualTileLayout;
};

// The tile layout of the virtual tile box: it always arranges virtually,
// with a content height of every row (at least the view's height).
class VirtualTileLayout final : public TileLayout {
 public:
  using TileLayout::TileLayout;
  Size Arrange(const std::vector<ControlBase*>& children, const Rect& rect) override;
  // The box's own estimate; an automatic (or zero) width becomes the width
  // of the columns.
  Size EstimateSize(const std::vector<ControlBase*>& children, Size available) override;

  // The height of n items' rows (n < 0: all of them; up to one row's worth
  // counts one row with its margin).
  int64_t GetContentHeight(int n) const;
  // Places every control at the tiles in view, binds those with a data
  // index and hides the rest.
  void PlaceVisibleItems();
  int GetColumnCount() const { return std::max(GetColumns(), 1); }

 private:
  VirtualTileBox* Box() const;
};

}  // namespace zuruva
