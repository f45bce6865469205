// The pattern methods of the control families' providers.
#include "zuruva/automation/control_providers.h"

#include <optional>

#include "zuruva/controls/basic_controls.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/controls/combo.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/controls/rich_edit.h"

namespace zuruva {

namespace {

// A text control whose value the label provider reads and writes.
template <typename F>
HRESULT WithLabel(ControlBase* control, F&& f) {
  if (auto* label = dynamic_cast<Label*>(control); label != nullptr)
    return f(*label);
  if (auto* box = dynamic_cast<LabelBox*>(control); box != nullptr)
    return f(*box);
  return E_INVALIDARG;
}

// A whole decimal number of the int range, optionally signed.
std::optional<int> ParseIndex(const char16_t* text) {
  if (text == nullptr)
    return std::nullopt;
  std::u16string_view s(text);
  const bool negative = !s.empty() && s[0] == u'-';
  if (!s.empty() && (s[0] == u'-' || s[0] == u'+'))
    s.remove_prefix(1);
  if (s.empty())
    return std::nullopt;
  long long value = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9')
      return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > 0x80000000LL)
      return std::nullopt;
  }
  value = negative ? -value : value;
  if (value > 0x7FFFFFFFLL)
    return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

HRESULT label_provider::SetValue(const char16_t* value) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  if (value == nullptr)
    return E_INVALIDARG;
  return WithLabel(control(), [&](auto& label) {
    label.SetTextString(value);
    return S_OK;
  });
}

HRESULT label_provider::get_Value(BString* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  out->reset();
  return WithLabel(control(), [&](auto& label) {
    *out = label.GetTextString();
    return S_OK;
  });
}

HRESULT label_provider::get_IsReadOnly(bool* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = true;
  return S_OK;
}

HRESULT button_provider::Invoke() {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  if (auto* button = dynamic_cast<Button*>(control()); button != nullptr)
    button->Activate();
  else if (auto* box = dynamic_cast<ButtonBox*>(control()); box != nullptr)
    box->Activate();
  return S_OK;
}

namespace {

// The selected state of a control that has one (check boxes, options and
// the items of lists, trees and menus); none for any other control.
std::optional<bool> SelectedState(ControlBase* control) {
  if (auto* check = dynamic_cast<ICheckBox*>(control); check != nullptr)
    return check->IsSelected();
  if (auto* box = dynamic_cast<ICheckBoxBox*>(control); box != nullptr)
    return box->IsSelected();
  if (auto* option = dynamic_cast<Option*>(control); option != nullptr)
    return option->IsSelected();
  return std::nullopt;
}

}  // namespace

// What a click does: a check box turns over, an option or an item is
// chosen (an option is never unchosen), each with the events of a click.
HRESULT checkbox_provider::Toggle() {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  if (!SelectedState(control()))
    return UIA_E_ELEMENTNOTAVAILABLE;
  control()->Activate();
  return S_OK;
}

HRESULT checkbox_provider::get_ToggleState(ToggleState* out) {
  *out = ToggleState_Indeterminate;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  const std::optional<bool> selected = SelectedState(control());
  if (!selected)
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = *selected ? ToggleState_On : ToggleState_Off;
  return S_OK;
}

HRESULT box_provider::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  auto* box = dynamic_cast<BoxBase*>(control());
  const int count = box != nullptr ? static_cast<int>(box->children().size()) : 0;
  if ((direction != NavigateDirection_FirstChild && direction != NavigateDirection_LastChild) || count == 0)
    return control_provider::Navigate(direction, out);
  *out = FragmentOf(box->GetItemAt(direction == NavigateDirection_FirstChild ? 0 : count - 1));
  return S_OK;
}

HRESULT box_provider::FindItemByProperty(IRawElementProviderSimple* start_after, PROPERTYID property,
                                         const Variant& value, IRawElementProviderSimple** found) {
  *found = nullptr;
  auto* box = dynamic_cast<BoxBase*>(control());
  if (box == nullptr)
    return UIA_E_ELEMENTNOTAVAILABLE;
  switch (property) {
    case 0: {
      const int index = start_after != nullptr ? box->GetItemIndex(OwnerOf(start_after)) + 1 : 0;
      *found = SimpleOf(box->GetItemAt(index));
      return S_OK;
    }
    case UIA_NamePropertyId:
    case UIA_AutomationIdPropertyId:
      if (value.vt != VT_BSTR || !value.bstrVal)
        return E_INVALIDARG;
      *found = SimpleOf(box->FindChildByName(*value.bstrVal));
      return S_OK;
    case UIA_SelectionItemIsSelectedPropertyId:
      // Only a provider with a Selection pattern has a selection to search.
      return S_OK;
    default: return E_INVALIDARG;
  }
}

HRESULT combo_provider::SetValue(const char16_t* value) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  auto* combo = dynamic_cast<Combo*>(control());
  if (combo == nullptr || !combo->IsActivatable())
    return E_INVALIDARG;
  const std::optional<int> index = ParseIndex(value);
  if (!index || *index == combo->GetCurSel() || !combo->SelectItem(*index, true))
    return E_INVALIDARG;
  return S_OK;
}

HRESULT combo_provider::get_Value(BString* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  out->reset();
  auto* combo = dynamic_cast<Combo*>(control());
  if (combo == nullptr)
    return E_INVALIDARG;
  *out = combo->GetText();
  return S_OK;
}

HRESULT combo_provider::get_IsReadOnly(bool* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = !control()->IsEnabled();
  return S_OK;
}

HRESULT combo_provider::GetSelection(SafeArrayPtr* out) {
  out->reset();
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  auto* combo = dynamic_cast<Combo*>(control());
  if (combo == nullptr)
    return E_INVALIDARG;
  const int selection = combo->GetCurSel();
  ListContainerElement* item = selection >= 0 ? combo->GetListItemAt(selection) : nullptr;
  if (item != nullptr)
    *out = SafeArray::OfUnknowns({SimpleOf(item)});
  return S_OK;
}

HRESULT combo_provider::Expand() {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  auto* combo = dynamic_cast<Combo*>(control());
  if (combo == nullptr)
    return E_INVALIDARG;
  combo->Activate();
  return S_OK;
}

HRESULT combo_provider::Collapse() {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  auto* combo = dynamic_cast<Combo*>(control());
  if (combo == nullptr)
    return E_INVALIDARG;
  combo->CloseDropDown();
  return S_OK;
}

HRESULT combo_provider::get_ExpandCollapseState(ExpandCollapseState* out) {
  *out = ExpandCollapseState_LeafNode;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  auto* combo = dynamic_cast<Combo*>(control());
  if (combo == nullptr)
    return E_INVALIDARG;
  if (combo->IsActivatable())
    *out = combo->IsDroppedDown() ? ExpandCollapseState_Expanded : ExpandCollapseState_Collapsed;
  return S_OK;
}

HRESULT richedit_provider::SetValue(const char16_t* value) {
  auto* edit = dynamic_cast<RichEdit*>(control());
  if (edit == nullptr)
    return UIA_E_ELEMENTNOTAVAILABLE;
  if (value == nullptr)
    return E_INVALIDARG;
  edit->SetText(value);
  return S_OK;
}

HRESULT richedit_provider::get_Value(BString* out) {
  out->reset();
  auto* edit = dynamic_cast<RichEdit*>(control());
  if (edit == nullptr)
    return UIA_E_ELEMENTNOTAVAILABLE;
  // Any process reached through an assistive bridge could read it.
  if (edit->IsPassword())
    return UIA_E_INVALIDOPERATION;
  *out = edit->GetTextString();
  return S_OK;
}

HRESULT richedit_provider::get_IsReadOnly(bool* out) {
  *out = false;
  auto* edit = dynamic_cast<RichEdit*>(control());
  if (edit == nullptr)
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = edit->IsReadOnly();
  return S_OK;
}

bool richedit_provider::GetOwnProperty(PROPERTYID property, Variant* value) {
  auto* edit = dynamic_cast<RichEdit*>(control());
  if (property != UIA_IsPasswordPropertyId || edit == nullptr)
    return false;
  *value = Variant::Bool(edit->IsPassword());
  return true;
}

}  // namespace zuruva
