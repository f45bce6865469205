// The templates that join the faces of scrollable boxes and list boxes:
// ScrollBoxT answers IScrollBox over a ScrollableBoxBase part, ListBoxT the
// IListBox operations over a ListBoxBase part. Through the public face a
// list adds and removes at an index with its list operations (owners,
// indexes and the selection kept), never with the plain box's. They add no
// data. UI thread only.
#pragma once

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/list_box_base.h"

namespace zuruva {

template <typename T, typename I, typename Base>
class ScrollBoxT : public BoxT<T, I, Base> {
 public:
  void Reserved() override {}
};

template <typename T, typename I, typename Base>
class ListBoxT : public ScrollBoxT<T, I, Base> {
 public:
  int GetCurSel() override { return Base::GetCurSel(); }
  bool SelectItem(int index, bool take_focus, bool notify, bool scroll_into_view) override {
    return Base::SelectItem(index, take_focus, notify, scroll_into_view);
  }
  void EnsureVisible(int index) override { Base::EnsureVisible(index); }
  bool AddAt(IControl* control, int index) override {
    ControlBase* child = ImplOf(control);
    return child != nullptr && Base::AddItemAt(child, index);
  }
  bool RemoveAt(int index) override { return Base::RemoveItemAt(index); }
};

}  // namespace zuruva
