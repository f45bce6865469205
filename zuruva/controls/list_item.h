// The row of a list box: a box that is also a label, a button, a check box
// and an option, and knows its list and its index there (the list keeps
// both). Selecting an item always goes through its list, so the list's one
// selection and the items' selected flags agree: a click (or Space, or
// Return on a disabled item) sends the click (39) and asks the list to
// select the item; Return on an enabled item sends "return" (43) instead;
// a context-menu request selects the item and sends "menu" (20). An item
// cannot be unselected through its own operations, and one outside a list
// cannot be selected; hiding the selected item leaves its list without a
// selection. Pen and touch pointer input is not delivered to items. The
// layout element "Item" makes one; menu items and tree nodes derive from
// it. UI thread only.
#pragma once

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/option_template.h"

namespace zuruva {

class ListBoxBase;

class ListContainerElement : public OptionTemplate<BoxT<ListContainerElement, IItem, BoxBase>> {
  using Base = OptionTemplate<BoxT<ListContainerElement, IItem, BoxBase>>;

 public:
  ListContainerElement();

  int GetIndex() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  ListBoxBase* GetOwner() const { return owner_; }
  void SetOwner(ListBoxBase* list) { owner_ = list; }

  // Asks the owner to select this item (no focus, scrolled into view) when
  // the item is enabled, `select` is true and it has an owner; nothing
  // otherwise.
  void Select(bool select, bool notify);
  // The selection operation of the option behaviour is Select.
  void SetSelected(bool selected, bool notify) override { Select(selected, notify); }
  // The option behaviour's own flag change, for the list: selecting
  // unselects the rest of the item's group; unselecting sends "unselect".
  void SetSelectedFlag(bool selected, bool notify) { Base::SetSelected(selected, notify); }

  void SetFadeVisible(bool visible) override;
  void DoEvent(_Msg2* msg) override;

  bool IsExpanded() override { return true; }
  void SetExpanded(bool) override {}
  int GetChildCount() override { return 0; }
  IItem* GetParentNode() override { return nullptr; }

 private:
  int index_ = -1;
  ListBoxBase* owner_ = nullptr;
};

}  // namespace zuruva
