// OptionTemplate<X> makes a check box one member of a named option group of
// its window: selecting it unselects the other members (in the order they
// joined), and a click selects it again rather than toggling. A click sends
// 39 and then "select" (40); every member that is unselected sends
// "unselect" (41), whether it was selected or not. An option joins its
// group when it is attached to a window with initialisation or its group is
// set while it has a window, and leaves it when the group changes or it is
// destroyed. A group holds members of one class: others are left alone.
// UI thread only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "zuruva/controls/check_box_template.h"

namespace zuruva {

template <typename X>
class OptionTemplate : public CheckBoxTemplateTemplate<X> {
 public:
  ~OptionTemplate() override {
    if (Window* window = this->GetWindow(); window != nullptr && !group_.empty())
      window->RemoveOptionGroup(group_, &this->Self());
  }

  bool SetAttribute(std::u16string_view name, const char16_t* value) override {
    if (value != nullptr && name == u"group") {
      SetGroup(value);
      return true;
    }
    return CheckBoxTemplateTemplate<X>::SetAttribute(name, value);
  }

  // No test for a change: selecting again unselects the others again.
  void SetSelected(bool selected, bool notify) override {
    this->StoreSelected(selected);
    Window* window = this->GetWindow();
    if (window != nullptr) {
      ControlBase* self = &this->Self();
      if (selected) {
        if (!group_.empty())
          UnselectOthers(*window, notify);
        if (notify)
          window->SendNotify(self, EVENT_SELECT, 0, 0);
      } else {
        window->SendNotify(self, EVENT_UNSELECT, 0, 0);
      }
    }
    this->Self().Redraw(false);
  }

  void Activate() override {
    if (this->IsActivatable() && this->GetWindow() != nullptr)
      this->GetWindow()->SendNotify(&this->Self(), EVENT_CLICK, 0, 0);
    if (this->IsActivatable())
      SetSelected(true, true);
  }

  void SetManager(Window* window, BoxBase* parent, bool init) override {
    CheckBoxTemplateTemplate<X>::SetManager(window, parent, init);
    if (init && window != nullptr && !group_.empty())
      window->AddOptionGroup(group_, &this->Self());
  }

  virtual const char16_t* GetGroup() { return group_.c_str(); }
  virtual void SetGroup(const char16_t* name) {
    const std::u16string wanted = name != nullptr ? name : u"";
    if (wanted == group_)
      return;
    Window* window = this->GetWindow();
    if (window != nullptr && !group_.empty())
      window->RemoveOptionGroup(group_, &this->Self());
    group_ = wanted;
    if (window != nullptr && !group_.empty())
      window->AddOptionGroup(group_, &this->Self());
    SetSelected(this->selected(), true);
  }

 private:
  void UnselectOthers(Window& window, bool notify) {
    const std::vector<ControlBase*>* members = window.GetOptionGroup(group_);
    if (members == nullptr)
      return;
    // A member's handlers may change the group or end members.
    const std::vector<ControlBase*> copy = *members;
    for (ControlBase* member : copy) {
      const std::vector<ControlBase*>* now = window.GetOptionGroup(group_);
      if (now == nullptr || std::find(now->begin(), now->end(), member) == now->end())
        continue;
      auto* other = dynamic_cast<OptionTemplate*>(member);
      if (other != nullptr && other != this)
        other->SetSelected(false, notify);
    }
  }

  std::u16string group_;
};

}  // namespace zuruva
