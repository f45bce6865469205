// Layouts decide where the children of one box go and how large the box
// wants to be. Every box owns exactly one: the plain Layout stacks every
// child in the same rectangle by its own alignment; VLayout runs top to
// bottom, HLayout left to right, TileLayout fills a grid of equal cells.
//
// Coordinates are device pixels in the window's layout space; design-pixel
// values (padding, child margin, item size, the children's sizes, margins
// and limits) are scaled with the owner's DPI scale first. Children that do
// not fit run past the end: a box never clips its layout. Sums are made in
// 64 bits and positions are held within +-2^30, so no number of children or
// size can overflow them. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zuruva/core/basics.h"

namespace zuruva {

class BoxBase;
class ControlBase;

class Layout {
 public:
  explicit Layout(BoxBase* owner) : owner_(owner) {}
  virtual ~Layout() = default;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // "padding" and "childmargin"; true when the name was taken.
  virtual bool SetAttribute(std::u16string_view name, const char16_t* value);
  // Places the children inside `rect`; returns the extent used.
  virtual Size Arrange(const std::vector<ControlBase*>& children, const Rect& rect);
  // The size the owner wants for an available size.
  virtual Size EstimateSize(const std::vector<ControlBase*>& children, Size available);

  const Rect& GetPadding() const { return padding_; }
  Rect GetScaledPadding() const;
  void SetPadding(const Rect& padding);
  int GetChildMargin() const { return child_margin_; }
  int GetScaledChildMargin() const;
  void SetChildMargin(int margin);
  BoxBase* owner() const { return owner_; }

  // Places one child inside a rectangle by its own size and alignment;
  // returns its size ((0, 0) for an invisible child).
  Size PlaceChild(ControlBase* child, const Rect& rect);

 protected:
  int Scaled(int value) const;

 private:
  BoxBase* owner_;
  Rect padding_;
  int child_margin_ = 0;
};

class VLayout : public Layout {
 public:
  using Layout::Layout;
  Size Arrange(const std::vector<ControlBase*>& children, const Rect& rect) override;
  Size EstimateSize(const std::vector<ControlBase*>& children, Size available) override;
};

class HLayout : public Layout {
 public:
  using Layout::Layout;
  Size Arrange(const std::vector<ControlBase*>& children, const Rect& rect) override;
  Size EstimateSize(const std::vector<ControlBase*>& children, Size available) override;
};

class TileLayout : public Layout {
 public:
  using Layout::Layout;
  // "itemsize" and "columns" besides the base's names.
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  Size Arrange(const std::vector<ControlBase*>& children, const Rect& rect) override;
  Size EstimateSize(const std::vector<ControlBase*>& children, Size available) override;

  Size GetItemSize() const { return item_size_; }
  Size GetScaledItemSize() const;
  // A count below 1 is ignored.
  void SetColumns(int columns, bool clear_auto);
  int GetColumns() const { return columns_; }
  bool IsAutoColumns() const { return auto_columns_; }

 private:
  int columns_ = -1;
  Size item_size_;
  bool auto_columns_ = true;
};

// Coordinates are kept within +-kMaxCoordinate.
inline constexpr int64_t kMaxCoordinate = vq::win::kMaxCoordinate;
int ClampCoordinate(int64_t value);

}  // namespace zuruva
