// control_provider: the automation provider of one control. It implements
// every pattern interface a control provider may hand out; which ones a
// class answers (QueryInterface and GetPatternProvider alike) is decided
// by Answers(), and the pattern methods here are the defaults that the
// subclasses (control_providers.h) replace. Without an owner every call
// but the three of IUnknown answers UIA_E_ELEMENTNOTAVAILABLE.
#pragma once

#include <atomic>
#include <cstdint>

#include "zuruva_automation.h"

namespace zuruva {

class ControlBase;
class Window;

class control_provider : public IRawElementProviderSimple,
                         public IRawElementProviderFragment,
                         public IValueProvider,
                         public IInvokeProvider,
                         public IRangeValueProvider,
                         public IToggleProvider,
                         public IItemContainerProvider,
                         public IScrollProvider,
                         public ISelectionProvider,
                         public ISelectionItemProvider,
                         public IExpandCollapseProvider {
 public:
  explicit control_provider(ControlBase* control);
  ~control_provider() override;
  control_provider(const control_provider&) = delete;
  control_provider& operator=(const control_provider&) = delete;

  void SetControl(ControlBase* control) { control_ = control; }
  ControlBase* GetControl() const { return control_; }

  // IUnknown
  HRESULT QueryInterface(Iid iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IRawElementProviderSimple
  HRESULT get_ProviderOptions(int32_t* options) override;
  HRESULT GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
  HRESULT GetPropertyValue(PROPERTYID property, Variant* value) override;
  HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) override;

  // IRawElementProviderFragment
  HRESULT Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override;
  HRESULT GetRuntimeId(SafeArrayPtr* out) override;
  HRESULT get_BoundingRectangle(UiaRect* out) override;
  HRESULT GetEmbeddedFragmentRoots(SafeArrayPtr* out) override;
  HRESULT SetFocus() override;
  HRESULT get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;

  // IValueProvider; get_IsReadOnly serves IRangeValueProvider too.
  HRESULT SetValue(const char16_t* value) override;
  HRESULT get_Value(BString* out) override;
  HRESULT get_IsReadOnly(bool* out) override;

  // IInvokeProvider
  HRESULT Invoke() override;

  // IRangeValueProvider
  HRESULT SetValue(double value) override;
  HRESULT get_Value(double* out) override;
  HRESULT get_Maximum(double* out) override;
  HRESULT get_Minimum(double* out) override;
  HRESULT get_LargeChange(double* out) override;
  HRESULT get_SmallChange(double* out) override;

  // IToggleProvider
  HRESULT Toggle() override;
  HRESULT get_ToggleState(ToggleState* out) override;

  // IItemContainerProvider
  HRESULT FindItemByProperty(IRawElementProviderSimple* start_after, PROPERTYID property, const Variant& value,
                             IRawElementProviderSimple** found) override;

  // IScrollProvider
  HRESULT Scroll(ScrollAmount horizontal, ScrollAmount vertical) override;
  HRESULT SetScrollPercent(double horizontal, double vertical) override;
  HRESULT get_HorizontalScrollPercent(double* out) override;
  HRESULT get_VerticalScrollPercent(double* out) override;
  HRESULT get_HorizontalViewSize(double* out) override;
  HRESULT get_VerticalViewSize(double* out) override;
  HRESULT get_HorizontallyScrollable(bool* out) override;
  HRESULT get_VerticallyScrollable(bool* out) override;

  // ISelectionProvider
  HRESULT GetSelection(SafeArrayPtr* out) override;
  HRESULT get_CanSelectMultiple(bool* out) override;
  HRESULT get_IsSelectionRequired(bool* out) override;

  // ISelectionItemProvider
  HRESULT Select() override;
  HRESULT AddToSelection() override;
  HRESULT RemoveFromSelection() override;
  HRESULT get_IsSelected(bool* out) override;
  HRESULT get_SelectionContainer(IRawElementProviderSimple** out) override;

  // IExpandCollapseProvider
  HRESULT Expand() override;
  HRESULT Collapse() override;
  HRESULT get_ExpandCollapseState(ExpandCollapseState* out) override;

 protected:
  // The pattern interfaces this class hands out.
  virtual bool Answers(Iid /*iid*/) const { return false; }
  virtual int32_t ControlType() const { return UIA_CustomControlTypeId; }
  // Properties a subclass answers otherwise; false leaves them to the base.
  virtual bool GetOwnProperty(PROPERTYID /*property*/, Variant* /*value*/) { return false; }

  bool gone() const { return control_ == nullptr; }
  ControlBase* control() const { return control_; }

 private:
  std::atomic<uint32_t> refs_{1};
  ControlBase* control_;
};

// The provider of a control as a fragment or a simple element (new
// references), or null for null.
IRawElementProviderFragment* FragmentOf(ControlBase* control);
IRawElementProviderSimple* SimpleOf(ControlBase* control);
// The window's provider as a fragment root (new reference), or null.
IRawElementProviderFragmentRoot* RootOf(Window* window);
// The owner of one of our control providers, or null.
ControlBase* OwnerOf(IRawElementProviderSimple* provider);

// Providers of either kind alive in this process; each constructor and
// destructor moves it.
int LiveProviders();
void CountProvider(int delta);

}  // namespace zuruva
