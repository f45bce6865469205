// window_provider: the automation provider of a framework window, the
// fragment root over its control tree, with the Window and Transform
// patterns acting on the native window. Without an owner every call but
// the three of IUnknown answers UIA_E_ELEMENTNOTAVAILABLE.
#pragma once

#include <atomic>
#include <cstdint>

#include "zuruva_automation.h"

namespace zuruva {

class Window;

class window_provider : public IRawElementProviderSimple,
                        public IRawElementProviderFragment,
                        public IRawElementProviderFragmentRoot,
                        public IWindowProvider,
                        public ITransformProvider {
 public:
  explicit window_provider(Window* window);
  ~window_provider() override;
  window_provider(const window_provider&) = delete;
  window_provider& operator=(const window_provider&) = delete;

  void SetWindow(Window* window) { window_ = window; }
  Window* GetWindow() const { return window_; }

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

  // IRawElementProviderFragmentRoot: points are screen pixels.
  HRESULT ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override;
  HRESULT GetFocus(IRawElementProviderFragment** out) override;

  // IWindowProvider
  HRESULT SetVisualState(WindowVisualState state) override;
  HRESULT Close() override;
  HRESULT WaitForInputIdle(int32_t milliseconds, bool* idle) override;
  HRESULT get_CanMaximize(bool* out) override;
  HRESULT get_CanMinimize(bool* out) override;
  HRESULT get_IsModal(bool* out) override;
  HRESULT get_WindowVisualState(WindowVisualState* out) override;
  HRESULT get_WindowInteractionState(WindowInteractionState* out) override;
  HRESULT get_IsTopmost(bool* out) override;

  // ITransformProvider
  HRESULT Move(double x, double y) override;
  HRESULT Resize(double width, double height) override;
  HRESULT Rotate(double degrees) override;
  HRESULT get_CanMove(bool* out) override;
  HRESULT get_CanResize(bool* out) override;
  HRESULT get_CanRotate(bool* out) override;

 private:
  bool gone() const { return window_ == nullptr; }
  uint32_t StyleBits(int32_t index) const;

  std::atomic<uint32_t> refs_{1};
  Window* window_;
};

}  // namespace zuruva
