// control_provider: identity, properties, the tree and the default answers
// of every pattern method.
#include "zuruva/automation/control_provider.h"

#include "platform/window/window.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/text_utils.h"
#include "zuruva/core/window.h"

namespace zuruva {

namespace {

std::atomic<int> live_providers{0};

// The interface of the id as a void pointer, for QueryInterface.
void* InterfaceOf(control_provider* p, Iid iid) {
  switch (iid) {
    case Iid::IUnknown: return static_cast<IUnknown*>(static_cast<IRawElementProviderSimple*>(p));
    case Iid::IRawElementProviderSimple: return static_cast<IRawElementProviderSimple*>(p);
    case Iid::IRawElementProviderFragment: return static_cast<IRawElementProviderFragment*>(p);
    case Iid::IValueProvider: return static_cast<IValueProvider*>(p);
    case Iid::IInvokeProvider: return static_cast<IInvokeProvider*>(p);
    case Iid::IRangeValueProvider: return static_cast<IRangeValueProvider*>(p);
    case Iid::IToggleProvider: return static_cast<IToggleProvider*>(p);
    case Iid::IItemContainerProvider: return static_cast<IItemContainerProvider*>(p);
    case Iid::IScrollProvider: return static_cast<IScrollProvider*>(p);
    case Iid::ISelectionProvider: return static_cast<ISelectionProvider*>(p);
    case Iid::ISelectionItemProvider: return static_cast<ISelectionItemProvider*>(p);
    case Iid::IExpandCollapseProvider: return static_cast<IExpandCollapseProvider*>(p);
    default: return nullptr;
  }
}

// The interface that stands for a pattern id.
std::optional<Iid> InterfaceOfPattern(PATTERNID pattern) {
  switch (pattern) {
    case UIA_InvokePatternId: return Iid::IInvokeProvider;
    case UIA_SelectionPatternId: return Iid::ISelectionProvider;
    case UIA_ValuePatternId: return Iid::IValueProvider;
    case UIA_RangeValuePatternId: return Iid::IRangeValueProvider;
    case UIA_ScrollPatternId: return Iid::IScrollProvider;
    case UIA_ExpandCollapsePatternId: return Iid::IExpandCollapseProvider;
    case UIA_SelectionItemPatternId: return Iid::ISelectionItemProvider;
    case UIA_TogglePatternId: return Iid::IToggleProvider;
    case UIA_ItemContainerPatternId: return Iid::IItemContainerProvider;
    default: return std::nullopt;
  }
}

// The left-top of the window on the screen; (0, 0) without a native one.
Point WindowOrigin(const Window* window) {
  Rect rect;
  if (window != nullptr && window->GetHwnd() && vq::win::get_window_rect(window->GetHwnd(), &rect))
    return Point{rect.left, rect.top};
  return Point{};
}

}  // namespace

int LiveProviders() { return live_providers.load(); }
void CountProvider(int delta) { live_providers += delta; }

control_provider::control_provider(ControlBase* control) : control_(control) { CountProvider(1); }

control_provider::~control_provider() { CountProvider(-1); }

HRESULT control_provider::QueryInterface(Iid iid, void** out) {
  if (out == nullptr)
    return E_POINTER;
  const bool own =
      iid == Iid::IUnknown || iid == Iid::IRawElementProviderSimple || iid == Iid::IRawElementProviderFragment;
  *out = own || Answers(iid) ? InterfaceOf(this, iid) : nullptr;
  if (*out == nullptr)
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

uint32_t control_provider::AddRef() { return ++refs_; }

uint32_t control_provider::Release() {
  const uint32_t left = --refs_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT control_provider::get_ProviderOptions(int32_t* options) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *options = ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading;
  return S_OK;
}

HRESULT control_provider::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = nullptr;
  if (const std::optional<Iid> iid = InterfaceOfPattern(pattern); iid && Answers(*iid))
    QueryInterface(*iid, reinterpret_cast<void**>(out));
  return S_OK;
}

HRESULT control_provider::GetPropertyValue(PROPERTYID property, Variant* value) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *value = Variant{};
  if (GetOwnProperty(property, value))
    return S_OK;
  ControlBase& c = *control_;
  switch (property) {
    case UIA_ControlTypePropertyId: *value = Variant::I4(ControlType()); break;
    case UIA_LocalizedControlTypePropertyId: *value = Variant::Str(ToLower(c.GetTagName())); break;
    case UIA_NamePropertyId:
    case UIA_AutomationIdPropertyId:
      if (!c.name().empty())
        *value = Variant::Str(c.name());
      break;
    case UIA_HasKeyboardFocusPropertyId: *value = Variant::Bool(c.IsFocused() && !c.IsCaptured()); break;
    case UIA_IsKeyboardFocusablePropertyId: *value = Variant::Bool(c.IsKeyboardEnabled()); break;
    case UIA_IsEnabledPropertyId: *value = Variant::Bool(c.IsEnabled()); break;
    case UIA_HelpTextPropertyId:
      if (const std::u16string tip = c.GetToolTip(); !tip.empty())
        *value = Variant::Str(tip);
      break;
    case UIA_CulturePropertyId: *value = Variant::I4(1033); break;
    case UIA_IsControlElementPropertyId:
    case UIA_IsContentElementPropertyId: *value = Variant::Bool(true); break;
    case UIA_IsPasswordPropertyId: *value = Variant::Bool(false); break;
    case UIA_IsOffscreenPropertyId: *value = Variant::Bool(!c.IsVisible()); break;
    case UIA_FillColorPropertyId:
    case UIA_OutlineColorPropertyId:
    case UIA_FillTypePropertyId: *value = Variant::I4(0); break;
    default: break;
  }
  return S_OK;
}

HRESULT control_provider::get_HostRawElementProvider(IRawElementProviderSimple** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = nullptr;
  if (Window* window = control_->GetWindow(); window != nullptr) {
    *out = window->GetAccessibleProvider();
    (*out)->AddRef();
  }
  return S_OK;
}

HRESULT control_provider::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = nullptr;
  BoxBase* parent = control_->GetParent();
  switch (direction) {
    case NavigateDirection_Parent:
      if (parent != nullptr) {
        *out = FragmentOf(parent);
      } else if (Window* window = control_->GetWindow(); window != nullptr && window->GetRoot() == control_) {
        if (IRawElementProviderFragmentRoot* root = RootOf(window); root != nullptr) {
          QueryAs(root, out);
          root->Release();
        }
      }
      break;
    case NavigateDirection_NextSibling:
    case NavigateDirection_PreviousSibling:
      if (parent != nullptr) {
        const int step = direction == NavigateDirection_NextSibling ? 1 : -1;
        *out = FragmentOf(parent->GetItemAt(parent->GetItemIndex(control_) + step));
      }
      break;
    default: break;
  }
  return S_OK;
}

HRESULT control_provider::GetRuntimeId(SafeArrayPtr* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  std::vector<int32_t> ids;
  for (ControlBase* c = control_; c->GetParent() != nullptr; c = c->GetParent())
    ids.push_back(c->GetParent()->GetItemIndex(c));
  ids.push_back(1);
  ids.push_back(3);
  *out = SafeArray::OfInts(std::move(ids));
  return S_OK;
}

HRESULT control_provider::get_BoundingRectangle(UiaRect* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  const Rect pos = control_->GetScrolledPos();
  const Point origin = WindowOrigin(control_->GetWindow());
  *out = UiaRect{static_cast<double>(pos.left + origin.x), static_cast<double>(pos.top + origin.y),
                 static_cast<double>(pos.width()), static_cast<double>(pos.height())};
  return S_OK;
}

HRESULT control_provider::GetEmbeddedFragmentRoots(SafeArrayPtr* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  out->reset();
  return S_OK;
}

HRESULT control_provider::SetFocus() {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  control_->SetFocus();
  return S_OK;
}

HRESULT control_provider::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = RootOf(control_->GetWindow());
  return *out != nullptr ? S_OK : E_FAIL;
}

// The pattern defaults: "not supported", and FALSE for boolean getters.

HRESULT control_provider::SetValue(const char16_t* /*value*/) {
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::get_Value(BString* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  out->reset();
  return UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::get_IsReadOnly(bool* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = false;
  return S_OK;
}

HRESULT control_provider::Invoke() { return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION; }

HRESULT control_provider::SetValue(double /*value*/) {
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

namespace {

HRESULT Unsupported(bool gone, double* out) {
  *out = 0;
  return gone ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT False(bool gone, bool* out) {
  *out = false;
  return gone ? UIA_E_ELEMENTNOTAVAILABLE : S_OK;
}

}  // namespace

HRESULT control_provider::get_Value(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_Maximum(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_Minimum(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_LargeChange(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_SmallChange(double* out) { return Unsupported(gone(), out); }

HRESULT control_provider::Toggle() { return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION; }

HRESULT control_provider::get_ToggleState(ToggleState* out) {
  *out = ToggleState_Off;
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::FindItemByProperty(IRawElementProviderSimple* /*start_after*/, PROPERTYID /*property*/,
                                             const Variant& /*value*/, IRawElementProviderSimple** found) {
  *found = nullptr;
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::Scroll(ScrollAmount /*horizontal*/, ScrollAmount /*vertical*/) {
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::SetScrollPercent(double /*horizontal*/, double /*vertical*/) {
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::get_HorizontalScrollPercent(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_VerticalScrollPercent(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_HorizontalViewSize(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_VerticalViewSize(double* out) { return Unsupported(gone(), out); }
HRESULT control_provider::get_HorizontallyScrollable(bool* out) { return False(gone(), out); }
HRESULT control_provider::get_VerticallyScrollable(bool* out) { return False(gone(), out); }

HRESULT control_provider::GetSelection(SafeArrayPtr* out) {
  out->reset();
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::get_CanSelectMultiple(bool* out) { return False(gone(), out); }
HRESULT control_provider::get_IsSelectionRequired(bool* out) { return False(gone(), out); }

HRESULT control_provider::Select() { return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION; }
HRESULT control_provider::AddToSelection() { return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION; }
HRESULT control_provider::RemoveFromSelection() { return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION; }
HRESULT control_provider::get_IsSelected(bool* out) { return False(gone(), out); }

HRESULT control_provider::get_SelectionContainer(IRawElementProviderSimple** out) {
  *out = nullptr;
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT control_provider::Expand() { return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION; }
HRESULT control_provider::Collapse() { return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION; }

HRESULT control_provider::get_ExpandCollapseState(ExpandCollapseState* out) {
  *out = ExpandCollapseState_Collapsed;
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

IRawElementProviderFragment* FragmentOf(ControlBase* control) {
  if (control == nullptr)
    return nullptr;
  IRawElementProviderFragment* fragment = nullptr;
  QueryAs(control->GetAccessibleProvider(), &fragment);
  return fragment;
}

IRawElementProviderSimple* SimpleOf(ControlBase* control) {
  if (control == nullptr)
    return nullptr;
  IRawElementProviderSimple* simple = control->GetAccessibleProvider();
  simple->AddRef();
  return simple;
}

IRawElementProviderFragmentRoot* RootOf(Window* window) {
  if (window == nullptr)
    return nullptr;
  IRawElementProviderFragmentRoot* root = nullptr;
  QueryAs(window->GetAccessibleProvider(), &root);
  return root;
}

ControlBase* OwnerOf(IRawElementProviderSimple* provider) {
  const auto* ours = dynamic_cast<const control_provider*>(provider);
  return ours != nullptr ? ours->GetControl() : nullptr;
}

}  // namespace zuruva
