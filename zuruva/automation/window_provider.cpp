// window_provider: the window as the root of its controls' fragments and
// its Window and Transform patterns.
#include "zuruva/automation/window_provider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/automation/control_provider.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window.h"

namespace zuruva {

namespace {

// A coordinate as the 32-bit conversion of the processor gives it: what
// does not fit (NaN included) becomes 0x80000000.
int32_t ToInt32(double value) {
  if (!(value >= -2147483648.0 && value < 2147483648.0))
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Closing with this code tells the sink the window was closed for a client.
constexpr int kCloseCode = 8;
// The longest WaitForInputIdle sleeps.
constexpr int32_t kIdleWaitMs = 200;

}  // namespace

window_provider::window_provider(Window* window) : window_(window) { CountProvider(1); }

window_provider::~window_provider() { CountProvider(-1); }

HRESULT window_provider::QueryInterface(Iid iid, void** out) {
  if (out == nullptr)
    return E_POINTER;
  switch (iid) {
    case Iid::IUnknown: *out = static_cast<IUnknown*>(static_cast<IRawElementProviderSimple*>(this)); break;
    case Iid::IRawElementProviderSimple: *out = static_cast<IRawElementProviderSimple*>(this); break;
    case Iid::IRawElementProviderFragment: *out = static_cast<IRawElementProviderFragment*>(this); break;
    case Iid::IRawElementProviderFragmentRoot: *out = static_cast<IRawElementProviderFragmentRoot*>(this); break;
    case Iid::IWindowProvider: *out = static_cast<IWindowProvider*>(this); break;
    case Iid::ITransformProvider: *out = static_cast<ITransformProvider*>(this); break;
    default: *out = nullptr; return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

uint32_t window_provider::AddRef() { return ++refs_; }

uint32_t window_provider::Release() {
  const uint32_t left = --refs_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT window_provider::get_ProviderOptions(int32_t* options) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *options = ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading;
  return S_OK;
}

HRESULT window_provider::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = nullptr;
  if (pattern == UIA_WindowPatternId)
    QueryAs(static_cast<IWindowProvider*>(this), reinterpret_cast<IWindowProvider**>(out));
  else if (pattern == UIA_TransformPatternId)
    QueryAs(static_cast<ITransformProvider*>(this), reinterpret_cast<ITransformProvider**>(out));
  return S_OK;
}

HRESULT window_provider::GetPropertyValue(PROPERTYID property, Variant* value) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *value = Variant{};
  if (property == UIA_ControlTypePropertyId)
    *value = Variant::I4(UIA_WindowControlTypeId);
  else if (property == UIA_IsKeyboardFocusablePropertyId)
    *value = Variant::Bool(true);
  else if (property == UIA_ProviderDescriptionPropertyId)
    *value = Variant::Str(u"window_provider");
  return S_OK;
}

HRESULT window_provider::get_HostRawElementProvider(IRawElementProviderSimple** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = nullptr;
  IUiaHost* host = GetUiaHost();
  return host != nullptr ? host->HostProviderFromHwnd(window_->GetHwnd(), out) : E_NOTIMPL;
}

HRESULT window_provider::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = direction == NavigateDirection_FirstChild ? FragmentOf(window_->GetRoot()) : nullptr;
  return S_OK;
}

HRESULT window_provider::GetRuntimeId(SafeArrayPtr* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = SafeArray::OfInts({3, 0});
  return S_OK;
}

HRESULT window_provider::get_BoundingRectangle(UiaRect* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = UiaRect{};
  Rect client;
  const Hwnd hwnd = window_->GetHwnd();
  if (!hwnd || !vq::win::get_client_rect(hwnd, &client))
    return S_OK;
  Point corner{client.left + 2, client.top + 2};
  vq::win::client_to_screen(hwnd, &corner);
  *out = UiaRect{static_cast<double>(corner.x), static_cast<double>(corner.y), static_cast<double>(client.width() - 4),
                 static_cast<double>(client.height() - 4)};
  return S_OK;
}

HRESULT window_provider::GetEmbeddedFragmentRoots(SafeArrayPtr* out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  out->reset();
  return S_OK;
}

HRESULT window_provider::SetFocus() {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  vq::win::set_focus(window_->GetHwnd());
  return S_OK;
}

HRESULT window_provider::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  return QueryAs(static_cast<IRawElementProviderFragmentRoot*>(this), out);
}

HRESULT window_provider::ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  Point point{ToInt32(x), ToInt32(y)};
  if (const Hwnd hwnd = window_->GetHwnd(); hwnd)
    vq::win::screen_to_client(hwnd, &point);
  *out = FragmentOf(window_->FindControlAtPoint(point));
  return S_OK;
}

HRESULT window_provider::GetFocus(IRawElementProviderFragment** out) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = FragmentOf(window_->GetFocusControl());
  return S_OK;
}

HRESULT window_provider::SetVisualState(WindowVisualState state) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  uint32_t command = 0;
  switch (state) {
    case WindowVisualState_Normal: command = vq::win::SC_RESTORE; break;
    case WindowVisualState_Maximized: command = vq::win::SC_MAXIMIZE; break;
    case WindowVisualState_Minimized: command = vq::win::SC_MINIMIZE; break;
    default: return E_INVALIDARG;
  }
  vq::win::send_message(window_->GetHwnd(), vq::win::WM_SYSCOMMAND, command, 0);
  return S_OK;
}

HRESULT window_provider::Close() {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  window_->Close(kCloseCode);
  return S_OK;
}

HRESULT window_provider::WaitForInputIdle(int32_t milliseconds, bool* idle) {
  *idle = false;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  const int32_t wait = std::clamp(milliseconds, 0, kIdleWaitMs);
  if (wait > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  *idle = true;
  return S_OK;
}

uint32_t window_provider::StyleBits(int32_t index) const {
  return static_cast<uint32_t>(vq::win::get_window_long_ptr(window_->GetHwnd(), index));
}

HRESULT window_provider::get_CanMaximize(bool* out) {
  *out = false;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = (StyleBits(vq::win::GWL_STYLE) & vq::win::WS_MAXIMIZEBOX) != 0;
  return S_OK;
}

HRESULT window_provider::get_CanMinimize(bool* out) {
  *out = false;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = (StyleBits(vq::win::GWL_STYLE) & vq::win::WS_MINIMIZEBOX) != 0;
  return S_OK;
}

HRESULT window_provider::get_IsModal(bool* out) {
  *out = false;
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : S_OK;
}

HRESULT window_provider::get_WindowVisualState(WindowVisualState* out) {
  *out = WindowVisualState_Normal;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  if (vq::win::is_iconic(window_->GetHwnd()))
    *out = WindowVisualState_Minimized;
  else if (vq::win::is_zoomed(window_->GetHwnd()))
    *out = WindowVisualState_Maximized;
  return S_OK;
}

HRESULT window_provider::get_WindowInteractionState(WindowInteractionState* out) {
  *out = WindowInteractionState_Running;
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : S_OK;
}

HRESULT window_provider::get_IsTopmost(bool* out) {
  *out = false;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  *out = (StyleBits(vq::win::GWL_EXSTYLE) & vq::win::WS_EX_TOPMOST) != 0;
  return S_OK;
}

HRESULT window_provider::Move(double x, double y) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  vq::win::set_window_pos(window_->GetHwnd(), {}, ToInt32(x), ToInt32(y), 0, 0,
                          vq::win::SWP_NOSIZE | vq::win::SWP_NOZORDER | vq::win::SWP_NOACTIVATE);
  return S_OK;
}

HRESULT window_provider::Resize(double width, double height) {
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  vq::win::set_window_pos(window_->GetHwnd(), {}, 0, 0, ToInt32(width), ToInt32(height),
                          vq::win::SWP_NOMOVE | vq::win::SWP_NOZORDER | vq::win::SWP_NOACTIVATE);
  return S_OK;
}

HRESULT window_provider::Rotate(double /*degrees*/) {
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : UIA_E_INVALIDOPERATION;
}

HRESULT window_provider::get_CanMove(bool* out) {
  *out = false;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  // The caption holds insets from the left, top and right and the band's
  // bottom: the band drags the window wherever it is not empty.
  Rect caption = window_->GetCaptionRect();
  window_->ScaleRect(caption, true);
  Rect client;
  if (!vq::win::get_client_rect(window_->GetHwnd(), &client))
    return S_OK;
  *out = caption.bottom > caption.top && client.width() - caption.right > caption.left;
  return S_OK;
}

HRESULT window_provider::get_CanResize(bool* out) {
  *out = false;
  if (gone())
    return UIA_E_ELEMENTNOTAVAILABLE;
  const Rect& box = window_->GetSizeBox();
  *out = box.left != 0 || box.top != 0 || box.right != 0 || box.bottom != 0;
  return S_OK;
}

HRESULT window_provider::get_CanRotate(bool* out) {
  *out = false;
  return gone() ? UIA_E_ELEMENTNOTAVAILABLE : S_OK;
}

}  // namespace zuruva
