// The accessibility model of framework windows: a provider object per
// window (the fragment root) and per control, answering the provider
// interfaces below, which keep the method names, ids and result codes of
// the desktop automation interfaces they stand for. Controls are drawn,
// not native windows, so these providers are the only way a test tool or
// an assistive bridge sees them.
//
// Objects are reference counted (atomic counts, starting at 1): whoever
// receives a provider through an out parameter owns one reference and
// gives it back with Release. The window or control a provider speaks for
// keeps the first reference; once that owner is destroyed every call
// answers UIA_E_ELEMENTNOTAVAILABLE and the object lives on until its last
// Release. Calls belong on the window's UI thread.
//
// Coordinates are screen pixels throughout: bounding rectangles and the
// point of ElementProviderFromPoint (the provider options do not announce
// client coordinates).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result/hresult.h"
#include "platform/window/win_types.h"

namespace zuruva {

using vq::platform::E_FAIL;
using vq::platform::E_INVALIDARG;
using vq::platform::E_NOINTERFACE;
using vq::platform::E_NOTIMPL;
using vq::platform::E_POINTER;
using vq::platform::HRESULT;
using vq::platform::S_OK;

inline constexpr HRESULT UIA_E_ELEMENTNOTAVAILABLE = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT UIA_E_INVALIDOPERATION = static_cast<HRESULT>(0x80040204u);

// The lparam of WM_GETOBJECT that asks a window for its provider.
inline constexpr int32_t UiaRootObjectId = -25;

using PROPERTYID = int32_t;
using PATTERNID = int32_t;

inline constexpr PATTERNID UIA_InvokePatternId = 10000;
inline constexpr PATTERNID UIA_SelectionPatternId = 10001;
inline constexpr PATTERNID UIA_ValuePatternId = 10002;
inline constexpr PATTERNID UIA_RangeValuePatternId = 10003;
inline constexpr PATTERNID UIA_ScrollPatternId = 10004;
inline constexpr PATTERNID UIA_ExpandCollapsePatternId = 10005;
inline constexpr PATTERNID UIA_WindowPatternId = 10009;
inline constexpr PATTERNID UIA_SelectionItemPatternId = 10010;
inline constexpr PATTERNID UIA_TogglePatternId = 10015;
inline constexpr PATTERNID UIA_TransformPatternId = 10016;
inline constexpr PATTERNID UIA_ItemContainerPatternId = 10019;

inline constexpr PROPERTYID UIA_ControlTypePropertyId = 30003;
inline constexpr PROPERTYID UIA_LocalizedControlTypePropertyId = 30004;
inline constexpr PROPERTYID UIA_NamePropertyId = 30005;
inline constexpr PROPERTYID UIA_HasKeyboardFocusPropertyId = 30008;
inline constexpr PROPERTYID UIA_IsKeyboardFocusablePropertyId = 30009;
inline constexpr PROPERTYID UIA_IsEnabledPropertyId = 30010;
inline constexpr PROPERTYID UIA_AutomationIdPropertyId = 30011;
inline constexpr PROPERTYID UIA_HelpTextPropertyId = 30013;
inline constexpr PROPERTYID UIA_CulturePropertyId = 30015;
inline constexpr PROPERTYID UIA_IsControlElementPropertyId = 30016;
inline constexpr PROPERTYID UIA_IsContentElementPropertyId = 30017;
inline constexpr PROPERTYID UIA_IsPasswordPropertyId = 30019;
inline constexpr PROPERTYID UIA_IsOffscreenPropertyId = 30022;
inline constexpr PROPERTYID UIA_SelectionItemIsSelectedPropertyId = 30079;
inline constexpr PROPERTYID UIA_ProviderDescriptionPropertyId = 30107;
inline constexpr PROPERTYID UIA_FillColorPropertyId = 30160;
inline constexpr PROPERTYID UIA_OutlineColorPropertyId = 30161;
inline constexpr PROPERTYID UIA_FillTypePropertyId = 30162;

inline constexpr int32_t UIA_ButtonControlTypeId = 50000;
inline constexpr int32_t UIA_CheckBoxControlTypeId = 50002;
inline constexpr int32_t UIA_ComboBoxControlTypeId = 50003;
inline constexpr int32_t UIA_EditControlTypeId = 50004;
inline constexpr int32_t UIA_TextControlTypeId = 50020;
inline constexpr int32_t UIA_CustomControlTypeId = 50025;
inline constexpr int32_t UIA_GroupControlTypeId = 50026;
inline constexpr int32_t UIA_WindowControlTypeId = 50032;

// Provider options: a server-side provider on COM threading. Screen
// coordinates, so ProviderOptions_UseClientCoordinates (0x100) is not set.
inline constexpr int32_t ProviderOptions_ServerSideProvider = 0x2;
inline constexpr int32_t ProviderOptions_UseComThreading = 0x20;
inline constexpr int32_t ProviderOptions_UseClientCoordinates = 0x100;

enum NavigateDirection : int32_t {
  NavigateDirection_Parent = 0,
  NavigateDirection_NextSibling = 1,
  NavigateDirection_PreviousSibling = 2,
  NavigateDirection_FirstChild = 3,
  NavigateDirection_LastChild = 4,
};
enum ToggleState : int32_t { ToggleState_Off = 0, ToggleState_On = 1, ToggleState_Indeterminate = 2 };
enum ExpandCollapseState : int32_t {
  ExpandCollapseState_Collapsed = 0,
  ExpandCollapseState_Expanded = 1,
  ExpandCollapseState_PartiallyExpanded = 2,
  ExpandCollapseState_LeafNode = 3,
};
enum WindowVisualState : int32_t {
  WindowVisualState_Normal = 0,
  WindowVisualState_Maximized = 1,
  WindowVisualState_Minimized = 2,
};
enum WindowInteractionState : int32_t { WindowInteractionState_Running = 0 };
enum ScrollAmount : int32_t {
  ScrollAmount_LargeDecrement = 0,
  ScrollAmount_SmallDecrement = 1,
  ScrollAmount_NoAmount = 2,
  ScrollAmount_LargeIncrement = 3,
  ScrollAmount_SmallIncrement = 4,
};

struct UiaRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool operator==(const UiaRect&) const = default;
};

// A string that may be null, as a BSTR.
using BString = std::optional<std::u16string>;

enum VarType : uint16_t { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8, VT_BOOL = 11, VT_UNKNOWN = 13 };

// The property values and search values of the interfaces.
struct Variant {
  VarType vt = VT_EMPTY;
  int32_t lVal = 0;
  bool boolVal = false;
  BString bstrVal;

  static Variant I4(int32_t value) { return Variant{VT_I4, value, false, {}}; }
  static Variant Bool(bool value) { return Variant{VT_BOOL, 0, value, {}}; }
  static Variant Str(BString value) { return Variant{VT_BSTR, 0, false, std::move(value)}; }
};

class IUnknown;

// A one-dimensional array of VT_I4 values or of object references (which
// the array owns and releases when destroyed).
class SafeArray {
 public:
  static std::unique_ptr<SafeArray> OfInts(std::vector<int32_t> values);
  // Takes over one reference of each element.
  static std::unique_ptr<SafeArray> OfUnknowns(std::vector<IUnknown*> elements);
  ~SafeArray();
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;

  VarType vt() const { return vt_; }
  const std::vector<int32_t>& ints() const { return ints_; }
  const std::vector<IUnknown*>& unknowns() const { return unknowns_; }

 private:
  SafeArray() = default;
  VarType vt_ = VT_I4;
  std::vector<int32_t> ints_;
  std::vector<IUnknown*> unknowns_;
};
using SafeArrayPtr = std::unique_ptr<SafeArray>;

// Interface ids for QueryInterface.
enum class Iid {
  IUnknown,
  IRawElementProviderSimple,
  IRawElementProviderFragment,
  IRawElementProviderFragmentRoot,
  IWindowProvider,
  ITransformProvider,
  IValueProvider,
  IInvokeProvider,
  IRangeValueProvider,
  IToggleProvider,
  IItemContainerProvider,
  IScrollProvider,
  ISelectionProvider,
  ISelectionItemProvider,
  IExpandCollapseProvider,
};

class IUnknown {
 public:
  static constexpr Iid kIid = Iid::IUnknown;
  // On success *out holds a new reference; otherwise null and E_NOINTERFACE.
  virtual HRESULT QueryInterface(Iid iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// QueryInterface with the id of the interface type asked for.
template <typename T>
HRESULT QueryAs(IUnknown* object, T** out) {
  return object->QueryInterface(T::kIid, reinterpret_cast<void**>(out));
}

class IRawElementProviderSimple : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IRawElementProviderSimple;
  virtual HRESULT get_ProviderOptions(int32_t* options) = 0;
  // S_OK with null for a pattern the element does not have.
  virtual HRESULT GetPatternProvider(PATTERNID pattern, IUnknown** out) = 0;
  virtual HRESULT GetPropertyValue(PROPERTYID property, Variant* value) = 0;
  virtual HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) = 0;
  // The framework's own slot: deleted at the last Release.
  virtual ~IRawElementProviderSimple() = default;
};

class IRawElementProviderFragmentRoot;

class IRawElementProviderFragment : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IRawElementProviderFragment;
  virtual HRESULT Navigate(NavigateDirection direction, IRawElementProviderFragment** out) = 0;
  virtual HRESULT GetRuntimeId(SafeArrayPtr* out) = 0;
  virtual HRESULT get_BoundingRectangle(UiaRect* out) = 0;
  virtual HRESULT GetEmbeddedFragmentRoots(SafeArrayPtr* out) = 0;
  virtual HRESULT SetFocus() = 0;
  virtual HRESULT get_FragmentRoot(IRawElementProviderFragmentRoot** out) = 0;

 protected:
  ~IRawElementProviderFragment() = default;
};

class IRawElementProviderFragmentRoot : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IRawElementProviderFragmentRoot;
  virtual HRESULT ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) = 0;
  virtual HRESULT GetFocus(IRawElementProviderFragment** out) = 0;

 protected:
  ~IRawElementProviderFragmentRoot() = default;
};

class IWindowProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IWindowProvider;
  virtual HRESULT SetVisualState(WindowVisualState state) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT WaitForInputIdle(int32_t milliseconds, bool* idle) = 0;
  virtual HRESULT get_CanMaximize(bool* out) = 0;
  virtual HRESULT get_CanMinimize(bool* out) = 0;
  virtual HRESULT get_IsModal(bool* out) = 0;
  virtual HRESULT get_WindowVisualState(WindowVisualState* out) = 0;
  virtual HRESULT get_WindowInteractionState(WindowInteractionState* out) = 0;
  virtual HRESULT get_IsTopmost(bool* out) = 0;

 protected:
  ~IWindowProvider() = default;
};

class ITransformProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::ITransformProvider;
  virtual HRESULT Move(double x, double y) = 0;
  virtual HRESULT Resize(double width, double height) = 0;
  virtual HRESULT Rotate(double degrees) = 0;
  virtual HRESULT get_CanMove(bool* out) = 0;
  virtual HRESULT get_CanResize(bool* out) = 0;
  virtual HRESULT get_CanRotate(bool* out) = 0;

 protected:
  ~ITransformProvider() = default;
};

class IValueProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IValueProvider;
  virtual HRESULT SetValue(const char16_t* value) = 0;
  virtual HRESULT get_Value(BString* out) = 0;
  virtual HRESULT get_IsReadOnly(bool* out) = 0;

 protected:
  ~IValueProvider() = default;
};

class IInvokeProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IInvokeProvider;
  virtual HRESULT Invoke() = 0;

 protected:
  ~IInvokeProvider() = default;
};

class IRangeValueProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IRangeValueProvider;
  virtual HRESULT SetValue(double value) = 0;
  virtual HRESULT get_Value(double* out) = 0;
  virtual HRESULT get_IsReadOnly(bool* out) = 0;
  virtual HRESULT get_Maximum(double* out) = 0;
  virtual HRESULT get_Minimum(double* out) = 0;
  virtual HRESULT get_LargeChange(double* out) = 0;
  virtual HRESULT get_SmallChange(double* out) = 0;

 protected:
  ~IRangeValueProvider() = default;
};

class IToggleProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IToggleProvider;
  virtual HRESULT Toggle() = 0;
  virtual HRESULT get_ToggleState(ToggleState* out) = 0;

 protected:
  ~IToggleProvider() = default;
};

class IItemContainerProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IItemContainerProvider;
  virtual HRESULT FindItemByProperty(IRawElementProviderSimple* start_after, PROPERTYID property, const Variant& value,
                                     IRawElementProviderSimple** found) = 0;

 protected:
  ~IItemContainerProvider() = default;
};

class IScrollProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IScrollProvider;
  virtual HRESULT Scroll(ScrollAmount horizontal, ScrollAmount vertical) = 0;
  virtual HRESULT SetScrollPercent(double horizontal, double vertical) = 0;
  virtual HRESULT get_HorizontalScrollPercent(double* out) = 0;
  virtual HRESULT get_VerticalScrollPercent(double* out) = 0;
  virtual HRESULT get_HorizontalViewSize(double* out) = 0;
  virtual HRESULT get_VerticalViewSize(double* out) = 0;
  virtual HRESULT get_HorizontallyScrollable(bool* out) = 0;
  virtual HRESULT get_VerticallyScrollable(bool* out) = 0;

 protected:
  ~IScrollProvider() = default;
};

class ISelectionProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::ISelectionProvider;
  virtual HRESULT GetSelection(SafeArrayPtr* out) = 0;
  virtual HRESULT get_CanSelectMultiple(bool* out) = 0;
  virtual HRESULT get_IsSelectionRequired(bool* out) = 0;

 protected:
  ~ISelectionProvider() = default;
};

class ISelectionItemProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::ISelectionItemProvider;
  virtual HRESULT Select() = 0;
  virtual HRESULT AddToSelection() = 0;
  virtual HRESULT RemoveFromSelection() = 0;
  virtual HRESULT get_IsSelected(bool* out) = 0;
  virtual HRESULT get_SelectionContainer(IRawElementProviderSimple** out) = 0;

 protected:
  ~ISelectionItemProvider() = default;
};

class IExpandCollapseProvider : public IUnknown {
 public:
  static constexpr Iid kIid = Iid::IExpandCollapseProvider;
  virtual HRESULT Expand() = 0;
  virtual HRESULT Collapse() = 0;
  virtual HRESULT get_ExpandCollapseState(ExpandCollapseState* out) = 0;

 protected:
  ~IExpandCollapseProvider() = default;
};

// The automation host: what hands a window's provider to clients. There
// is no system automation service here, so none is installed by default
// and WM_GETOBJECT then answers E_NOTIMPL for the root object (with the
// switch on). Tests and an assistive bridge install their own.
class IUiaHost {
 public:
  // Answers WM_GETOBJECT for the root object with the window's provider.
  virtual vq::win::LResult ReturnRawElementProvider(vq::win::Hwnd hwnd, vq::win::WParam wparam, vq::win::LParam lparam,
                                                    IRawElementProviderSimple* provider) = 0;
  // The host's own provider of a native window (new reference) or null.
  virtual HRESULT HostProviderFromHwnd(vq::win::Hwnd hwnd, IRawElementProviderSimple** out) = 0;

 protected:
  ~IUiaHost() = default;
};

// UI thread; null removes the host.
void SetUiaHost(IUiaHost* host);
IUiaHost* GetUiaHost();

// Whether "zuruva.ini" beside the program switches the providers on: read
// once per process, at the first question.
bool IsUiAutomationOn();

}  // namespace zuruva
