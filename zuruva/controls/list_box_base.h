// A scrollable box of list items (ListContainerElement) with one current
// selection. It keeps every item's owner and index (its place among the
// children), moves the selection with the keys (and the wheel with
// "scrollselect"), scrolls the selected item into view and sends "select"
// (40) from the list with the new index in wparam and the old one in
// lparam. Children that are not list items may live in a list but are
// never selected.
//
// Invariant: the current selection is -1 or the index of a list item whose
// selected flag is set. The list operations (Add, AddItemAt, Remove,
// RemoveItemAt, RemoveAll, SetItemIndex) keep indexes and the selection
// right; the plain box's AddAt keeps the box behaviour. An item selected
// before the list was placed scrolls into view after the next paint. UI
// thread only.
#pragma once

#include "zuruva/controls/scrollable_box_base.h"

namespace zuruva {

class ListContainerElement;

class ListBoxBase : public ScrollableBoxBase {
 public:
  ListBoxBase();
  ~ListBoxBase() override;

  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  void PaintChildren(IRender* render, const Rect& rect) override;
  void DoEvent(_Msg2* msg) override;
  bool OnButtonDown(_Msg2* msg) override;
  bool SetItemIndex(ControlBase* child, int index) override;
  bool Add(ControlBase* child) override;
  bool Remove(ControlBase* child) override;
  void RemoveAll() override;

  // The operations list boxes add, in their fixed order.
  virtual int GetCurSel() { return current_; }
  virtual bool SelectItem(int index, bool take_focus, bool notify, bool scroll_into_view);
  // Scrolls the visible, enabled list item at a child index into view.
  virtual void EnsureVisible(int index);
  // Scrolls so that a rect (layout coordinates) lies in the view; a list
  // inside an item of an outer list asks that list too once it fits.
  virtual void ScrollRectIntoView(const Rect& rect);
  virtual void Reserved() {}
  // Scrolls the first child named exactly `name` to the top; false when
  // there is none, nothing scrolls vertically, or it lies above the top.
  virtual bool ScrollItemToTop(const char16_t* name);
  // The first visible child in the flow whose bottom is at or below the
  // top of the view.
  virtual ControlBase* GetFirstVisibleItem();

  // Insertion that gives the item its owner and index and renumbers the
  // later items; false for null or an index above the count.
  bool AddItemAt(ControlBase* child, int index);
  bool RemoveItemAt(int index);
  bool IsScrollSelect() const { return scroll_select_; }

 protected:
  // The deferred scroll of a selected item works on child indexes; lists
  // whose public EnsureVisible takes other indexes keep it that way here.
  virtual void EnsurePendingVisible(int index) { EnsureVisible(index); }

 private:
  // Selects what FindSelectable finds, with focus, notification and
  // scrolling, as the keys and the wheel do.
  void SelectFound(int index, bool forward);
  void Renumber(int from, int to);
  // The list item at a child index, or null.
  ListContainerElement* ItemAt(int index) const;
  bool RemoveListed(int index);

  bool scroll_select_ = false;
  int current_ = -1;
  bool ensure_visible_pending_ = false;
};

}  // namespace zuruva
