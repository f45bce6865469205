// The providers of the control families. Each is given to its controls by
// the kind table (provider_kinds.cpp) and answers for the owner classes
// named at its methods; other owners get the results noted there.
#pragma once

#include "zuruva/automation/control_provider.h"

namespace zuruva {

// Texts: a Value pattern, read-only; the value of a Label or LabelBox.
class label_provider : public control_provider {
 public:
  using control_provider::control_provider;
  using control_provider::get_Value;
  using control_provider::SetValue;
  HRESULT SetValue(const char16_t* value) override;
  HRESULT get_Value(BString* out) override;
  HRESULT get_IsReadOnly(bool* out) override;

 protected:
  bool Answers(Iid iid) const override { return iid == Iid::IValueProvider; }
  int32_t ControlType() const override { return UIA_TextControlTypeId; }
};

// Invoke activates a Button or ButtonBox (the click event).
class button_provider : public label_provider {
 public:
  using label_provider::label_provider;
  HRESULT Invoke() override;

 protected:
  bool Answers(Iid iid) const override { return iid == Iid::IInvokeProvider || label_provider::Answers(iid); }
  int32_t ControlType() const override { return UIA_ButtonControlTypeId; }
};

// Toggle flips a CheckBox or CheckBoxBox as a click does (select or
// unselect); for other owners it is not available.
class checkbox_provider : public button_provider {
 public:
  using button_provider::button_provider;
  HRESULT Toggle() override;
  HRESULT get_ToggleState(ToggleState* out) override;

 protected:
  bool Answers(Iid iid) const override { return iid == Iid::IToggleProvider || button_provider::Answers(iid); }
  int32_t ControlType() const override { return UIA_CheckBoxControlTypeId; }
};

// Boxes: their items as first and last child, and the item search.
class box_provider : public control_provider {
 public:
  using control_provider::control_provider;
  HRESULT Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override;
  HRESULT FindItemByProperty(IRawElementProviderSimple* start_after, PROPERTYID property, const Variant& value,
                             IRawElementProviderSimple** found) override;

 protected:
  bool Answers(Iid iid) const override { return iid == Iid::IItemContainerProvider; }
  int32_t ControlType() const override { return UIA_GroupControlTypeId; }
};

// A combo: its text as value, an item index as new value, its selected
// item and its drop-down.
class combo_provider : public control_provider {
 public:
  using control_provider::control_provider;
  using control_provider::get_Value;
  using control_provider::SetValue;
  HRESULT SetValue(const char16_t* value) override;
  HRESULT get_Value(BString* out) override;
  HRESULT get_IsReadOnly(bool* out) override;
  HRESULT GetSelection(SafeArrayPtr* out) override;
  HRESULT Expand() override;
  HRESULT Collapse() override;
  HRESULT get_ExpandCollapseState(ExpandCollapseState* out) override;

 protected:
  bool Answers(Iid iid) const override {
    return iid == Iid::ISelectionProvider || iid == Iid::IValueProvider || iid == Iid::IExpandCollapseProvider;
  }
  int32_t ControlType() const override { return UIA_ComboBoxControlTypeId; }
};

// A rich edit's text as value. A password edit says so and keeps its text
// to itself.
class richedit_provider : public control_provider {
 public:
  using control_provider::control_provider;
  using control_provider::get_Value;
  using control_provider::SetValue;
  HRESULT SetValue(const char16_t* value) override;
  HRESULT get_Value(BString* out) override;
  HRESULT get_IsReadOnly(bool* out) override;

 protected:
  bool Answers(Iid iid) const override { return iid == Iid::IValueProvider; }
  int32_t ControlType() const override { return UIA_EditControlTypeId; }
  bool GetOwnProperty(PROPERTYID property, Variant* value) override;
};

}  // namespace zuruva
