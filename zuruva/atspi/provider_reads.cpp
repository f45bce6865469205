#include "zuruva/atspi/provider_reads.h"

#include "platform/text/utf.h"

namespace zuruva::atspi {
namespace {

template <typename T>
T* Pattern(IRawElementProviderSimple* provider, PATTERNID id) {
  IUnknown* unknown = nullptr;
  if (provider->GetPatternProvider(id, &unknown) != S_OK || unknown == nullptr)
    return nullptr;
  T* typed = nullptr;
  QueryAs(unknown, &typed);
  unknown->Release();
  return typed;
}

bool BoolProperty(IRawElementProviderSimple* provider, PROPERTYID id) {
  Variant v;
  return provider->GetPropertyValue(id, &v) == S_OK && v.vt == VT_BOOL && v.boolVal;
}

UiaRect BoundsOf(IRawElementProviderFragment* fragment) {
  UiaRect rect;
  if (fragment->get_BoundingRectangle(&rect) != S_OK)
    return UiaRect{};
  return rect;
}

void ReadPatterns(IRawElementProviderSimple* provider, ElementState& state) {
  if (auto* invoke = Pattern<IInvokeProvider>(provider, UIA_InvokePatternId)) {
    state.invokable = true;
    invoke->Release();
  }
  if (auto* toggle = Pattern<IToggleProvider>(provider, UIA_TogglePatternId)) {
    ToggleState ts = ToggleState_Off;
    if (toggle->get_ToggleState(&ts) == S_OK)
      state.toggle = ts;
    toggle->Release();
  }
  if (auto* value = Pattern<IValueProvider>(provider, UIA_ValuePatternId)) {
    state.has_value = true;
    bool read_only = true;
    state.value_read_only = value->get_IsReadOnly(&read_only) != S_OK || read_only;
    value->Release();
  }
}

}  // namespace

FoundProvider Adopt(IRawElementProviderSimple* owned) {
  FoundProvider found{nullptr, owned};
  if (owned != nullptr && owned->QueryInterface(Iid::IUnknown, reinterpret_cast<void**>(&found.identity)) == S_OK)
    found.identity->Release();  // the simple reference keeps it alive
  return found;
}

std::u16string ReadName(IRawElementProviderSimple* provider) {
  Variant name;
  if (provider->GetPropertyValue(UIA_NamePropertyId, &name) == S_OK && name.vt == VT_BSTR && name.bstrVal)
    return *name.bstrVal;
  return std::u16string();
}

ElementState ReadState(IRawElementProviderSimple* provider) {
  ElementState state;
  Variant type;
  if (provider->GetPropertyValue(UIA_ControlTypePropertyId, &type) != S_OK)
    return state;
  state.alive = true;
  state.control_type = type.vt == VT_I4 ? type.lVal : 0;
  state.name = ReadName(provider);
  state.enabled = BoolProperty(provider, UIA_IsEnabledPropertyId);
  state.focusable = BoolProperty(provider, UIA_IsKeyboardFocusablePropertyId);
  state.focused = BoolProperty(provider, UIA_HasKeyboardFocusPropertyId);
  state.offscreen = BoolProperty(provider, UIA_IsOffscreenPropertyId);
  state.password = BoolProperty(provider, UIA_IsPasswordPropertyId);
  ReadPatterns(provider, state);
  IRawElementProviderFragment* fragment = nullptr;
  if (QueryAs(provider, &fragment) == S_OK) {
    state.bounds = BoundsOf(fragment);
    IRawElementProviderFragmentRoot* root = nullptr;
    if (fragment->get_FragmentRoot(&root) == S_OK && root != nullptr) {
      IRawElementProviderFragment* root_fragment = nullptr;
      if (QueryAs(root, &root_fragment) == S_OK) {
        state.root_bounds = BoundsOf(root_fragment);
        root_fragment->Release();
      }
      root->Release();
    }
    fragment->Release();
  }
  return state;
}

std::vector<FoundProvider> ReadChildren(IRawElementProviderSimple* provider) {
  std::vector<FoundProvider> children;
  IRawElementProviderFragment* fragment = nullptr;
  if (QueryAs(provider, &fragment) != S_OK)
    return children;
  IRawElementProviderFragment* child = nullptr;
  fragment->Navigate(NavigateDirection_FirstChild, &child);
  fragment->Release();
  while (child != nullptr) {
    IRawElementProviderSimple* simple = nullptr;
    if (QueryAs(child, &simple) == S_OK)
      children.push_back(Adopt(simple));
    IRawElementProviderFragment* next = nullptr;
    child->Navigate(NavigateDirection_NextSibling, &next);
    child->Release();
    child = next;
  }
  return children;
}

std::optional<std::u16string> ReadValue(IRawElementProviderSimple* provider) {
  auto* value = Pattern<IValueProvider>(provider, UIA_ValuePatternId);
  if (value == nullptr)
    return std::nullopt;
  BString text;
  const HRESULT hr = value->get_Value(&text);
  value->Release();
  if (hr != S_OK)
    return std::nullopt;
  return text.value_or(std::u16string());
}

bool Activate(IRawElementProviderSimple* provider) {
  if (auto* toggle = Pattern<IToggleProvider>(provider, UIA_TogglePatternId)) {
    const HRESULT hr = toggle->Toggle();
    toggle->Release();
    return hr == S_OK;
  }
  if (auto* invoke = Pattern<IInvokeProvider>(provider, UIA_InvokePatternId)) {
    const HRESULT hr = invoke->Invoke();
    invoke->Release();
    return hr == S_OK;
  }
  return false;
}

bool WriteValue(IRawElementProviderSimple* provider, const std::u16string& text) {
  auto* value = Pattern<IValueProvider>(provider, UIA_ValuePatternId);
  if (value == nullptr)
    return false;
  const HRESULT hr = value->SetValue(text.c_str());
  value->Release();
  return hr == S_OK;
}

std::string BusText(std::u16string_view text) {
  std::u16string clean(text);
  for (size_t i = 0; i < clean.size(); ++i) {
    const char16_t c = clean[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (high || low || c == 0)
      clean[i] = 0xFFFD;
  }
  return vq::text::to_utf8(clean);
}

}  // namespace zuruva::atspi
