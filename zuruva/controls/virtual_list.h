// A list of any number of data items in which only about one screenful of
// item controls exists ("VirtualVListBox": one below the other, scrolled
// vertically; "VirtualHListBox": side by side, scrolled horizontally). The
// items have one extent ("itemheight" or "itemwidth", design pixels) and
// the layout's child margin between them; the content's extent is count ×
// (extent + margin) − margin. A scroll moves the same item controls to the
// rows in view and binds them to those data indexes; nothing is made or
// destroyed then. The number of controls is the capacity, inner extent /
// (extent + margin) + 2, or fewer when there are fewer data items (then
// every item has its own control, laid out as a plain list). The list
// needs the scroll bar of its axis. Content beyond 2^30 pixels cannot be
// reached. UI thread only.
#pragma once

#include "zuruva/controls/virtual_items.h"

namespace zuruva {

class VirtualList final : public VirtualListT<VirtualList, IVirtualListBox> {
 public:
  // 2 is horizontal, any other value vertical.
  explicit VirtualList(int orientation);

  // Rebinds the controls after a change of position.
  void SetScrollPos(int x, int y) override;
  // Scrolls so that the item with that data index is in view.
  void EnsureVisible(int index) override;

  bool IsHorizontal() const { return orientation_ == 2; }
  // The arrow keys move one item.
  int ItemsPerStep() const { return 1; }
  // Content extent of the first n items (n < 0: all of them).
  int64_t GetContentHeight(int n) const;
  int64_t GetContentWidth(int n) const;
  // Places every item control at the rows in view and binds those that
  // have a data index; controls past the count keep their old content.
  void BindVisibleItems();
  // Rebuilds the item controls from the count and binds them.
  void FullRefresh();

 protected:
  // The deferred scroll of the selected item works on child indexes: the
  // list box's own EnsureVisible, not this class's over data indexes.
  void EnsurePendingVisible(int index) override { VirtualListT::EnsureVisible(index); }

 private:
  int64_t ContentExtent(int n) const;
  // The scaled item extent along the list's axis.
  int ItemExtent() const;
  int64_t ScrollOffset() const;

  int orientation_;
};

// The layouts of the two directions: "itemheight" or "itemwidth" (design
// pixels, 0 by default; setting them does not lay out again). While the
// list has fewer controls than data items they arrange virtually (the
// content's whole extent, controls at the rows in view); otherwise as the
// plain linear layout.
class VirtualVLayout final : public VLayout {
 public:
  using VLayout::VLayout;
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  Size Arrange(const std::vector<ControlBase*>& children, const Rect& rect) override;
  int GetItemHeight() const { return item_height_; }

 private:
  int item_height_ = 0;
};

class VirtualHLayout final : public HLayout {
 public:
  using HLayout::HLayout;
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  Size Arrange(const std::vector<ControlBase*>& children, const Rect& rect) override;
  int GetItemWidth() const { return item_width_; }

 private:
  int item_width_ = 0;
};

}  // namespace zuruva
