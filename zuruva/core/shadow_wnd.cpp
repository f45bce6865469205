#include "zuruva/core/shadow_wnd.h"

#include <algorithm>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/window_messages.h"

namespace zuruva {

using namespace vq::win;

void ShadowWnd::CreateFor(Window& owner) {
  auto* shadow = new ShadowWnd(owner.GetHwnd());
  shadow->shadow() = owner.shadow();
  owner.SetShadowAttached(false);
  shadow->SetXmlDir(owner.GetXmlDir().c_str());
  shadow->SetShadowWindow(true);
  Rect rect;
  get_window_rect(owner.GetHwnd(), &rect);
  uint32_t style = WS_POPUP | WS_DISABLED;
  uint32_t ex_style = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
  const Rect& size_box = shadow->shadow().GetSizeBox();
  if (size_box != Rect{}) {
    // Its borders take the mouse and size the owner.
    shadow->SetSizeBox(size_box);
    style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
    ex_style = WS_EX_LAYERED | WS_EX_TOOLWINDOW;
  }
  const WeakRef alive = shadow->GetWeakRef();
  if (!shadow->Create(Hwnd{}, kShadowWindowTitle, style, ex_style, rect) && !alive.expired())
    delete shadow;
}

LResult ShadowWnd::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  switch (message) {
    case WM_CREATE: {
      handled = true;
      InitRenderForHwnd();
      AttachRoot(shadow().WrapRoot(new BoxBase()));
      send_message(owner_, UIM_SETMESSAGEFILTER, 0, reinterpret_cast<LParam>(static_cast<IMessageFilter*>(this)));
      return 0;
    }
    case WM_DESTROY:
      handled = true;
      if (is_window(owner_))
        send_message(owner_, UIM_SETMESSAGEFILTER, 0, 0);
      return 0;
    case WM_GETMINMAXINFO: handled = true; return send_message(owner_, message, wparam, lparam);
    case WM_SYSCOMMAND:
      // A drag on a sizing border sizes the owner.
      if ((wparam & 0xF000) != 0) {
        handled = true;
        return send_message(owner_, message, wparam, lparam);
      }
      break;
    default: break;
  }
  return Window::HandleMessage(message, wparam, lparam, handled);
}

LResult ShadowWnd::FilterMessage(Hwnd, uint32_t message, WParam wparam, LParam lparam, bool*) {
  const Hwnd self = GetHwnd();
  switch (message) {
    case WM_DESTROY:
      destroy_window(self);  // this object is gone afterwards
      return 0;
    case WM_MOVE:
    case WM_ACTIVATE:
    case WM_ENABLE:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCACTIVATE:
      if (is_window_visible(owner_) && !is_iconic(owner_))
        FollowOwner();
      return 0;
    case WM_SIZE:
      // A minimised window keeps its rectangle here; its shadow must not
      // stay behind on the screen.
      if (wparam == SIZE_MINIMIZED) {
        show_window(self, SW_HIDE);
      } else if (is_window_visible(owner_)) {
        show_window(self, SW_SHOWNOACTIVATE);
        FollowOwner();
      }
      return 0;
    case WM_SHOWWINDOW:
      if (wparam != 0)
        post_message(owner_, UIM_SHOWSHADOW, wparam, lparam);  // after the owner has shown
      else
        show_window(self, SW_HIDE);
      return 0;
    case UIM_SHOWSHADOW:
      if (wparam != 0 && is_iconic(owner_))
        return 0;
      show_window(self, wparam != 0 ? SW_SHOWNOACTIVATE : SW_HIDE);
      if (wparam != 0)
        FollowOwner();
      return 0;
    case UIM_SHADOWTHEME: send_message(self, message, wparam, lparam); return 0;
    case UIM_SHADOWIMAGE:
      if (lparam == 0)
        return 0;
      if (wparam != 0) {
        const auto* image = reinterpret_cast<const char16_t*>(lparam);
        SetShadowImage(image);
        if (BoxBase* box = GetShadowBox(); box != nullptr)
          box->SetBkImage(image);
      } else {
        send_message(self, UIM_SHADOWIMAGE, 0, lparam);
      }
      return 0;
    default: return 0;
  }
}

void ShadowWnd::FollowOwner() {
  Rect r;
  if (!get_window_rect(owner_, &r))
    return;
  const Rect m = GetScaledShadowBox();
  r = Rect{r.left - m.left, r.top - m.top, r.right + m.right, r.bottom + m.bottom};
  uint32_t flags = SWP_NOACTIVATE;
  if (is_window_visible(GetHwnd()))
    flags |= SWP_SHOWWINDOW;
  set_window_pos(GetHwnd(), owner_, r.left, r.top, r.width(), r.height(), flags);
  const Size size{r.width(), r.height()};
  if (size == size_)
    return;
  size_ = size;
  SetForcePaint(true);
  Invalidate(Rect{0, 0, size.cx, size.cy});
}

}  // namespace zuruva
