// Window: the message table and the window's own handling of sizes, hit
// tests, closing, reflection to child windows and the internal messages.
//
// Each entry answers a result ("handled") or nothing, in which case the
// message goes on to def_window_proc; input entries are in
// window_input.cpp.
#include <algorithm>

#include "platform/controls/tooltip.h"
#include "platform/window/cursors.h"
#include "platform/window/hit_test_codes.h"
#include "platform/window/message_queue.h"
#include "platform/window/region.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/control_kinds.h"
#include "zuruva/core/window.h"
#include "zuruva/core/window_messages.h"
#include "zuruva_automation.h"
#include "zuruva_controls.h"

namespace zuruva {

using namespace vq::win;

namespace {

// Messages of a child window come back to it with this added.
constexpr uint32_t kReflected = 0x2000;

}  // namespace

const std::vector<Window::MessageEntry>& Window::MessageTable() {
  static const std::vector<MessageEntry> table = [] {
    std::vector<MessageEntry> t = {
        {WM_CREATE, &Window::OnCreateMessage},
        {WM_SIZE, &Window::OnSize},
        {WM_PAINT, &Window::OnPaintMessage},
        {WM_ERASEBKGND, &Window::OnNoNonClient},
        {WM_NCPAINT, &Window::OnNoNonClient},
        {WM_NCACTIVATE, &Window::OnNcActivate},
        {WM_NCCALCSIZE, &Window::OnNcCalcSize},
        {WM_ENTERSIZEMOVE, &Window::OnSizeMove},
        {WM_EXITSIZEMOVE, &Window::OnSizeMove},
        {WM_NCHITTEST, &Window::OnNcHitTest},
        {WM_GETMINMAXINFO, &Window::OnGetMinMaxInfo},
        {WM_CLOSE, &Window::OnClose},
        {WM_KILLFOCUS, &Window::OnKillFocus},
        {WM_CAPTURECHANGED, &Window::OnCaptureChanged},
        {WM_SETFOCUS, &Window::OnSetFocus},
        {WM_SETCURSOR, &Window::OnSetCursor},
        {WM_MOUSEMOVE, &Window::OnMouseMove},
        {WM_LBUTTONDOWN, &Window::OnButtonDown},
        {WM_RBUTTONDOWN, &Window::OnButtonDown},
        {WM_LBUTTONDBLCLK, &Window::OnButtonDown},
        {WM_LBUTTONUP, &Window::OnButtonUp},
        {WM_RBUTTONUP, &Window::OnButtonUp},
        {WM_MBUTTONDOWN, &Window::OnMiddleButtonDown},
        {WM_MBUTTONDBLCLK, &Window::OnMiddleButtonDown},
        {WM_CONTEXTMENU, &Window::OnContextMenu},
        {WM_MOUSEWHEEL, &Window::OnMouseWheel},
        {WM_MOUSEHOVER, &Window::OnMouseHover},
        {WM_MOUSELEAVE, &Window::OnMouseLeave},
        {WM_KEYDOWN, &Window::OnKey},
        {WM_KEYUP, &Window::OnKey},
        {WM_CHAR, &Window::OnKey},
        {WM_SYSCHAR, &Window::OnKey},
        {WM_SYSKEYDOWN, &Window::OnKey},
        {WM_SYSKEYUP, &Window::OnKey},
        {WM_IME_STARTCOMPOSITION, &Window::OnKey},
        {WM_IME_ENDCOMPOSITION, &Window::OnKey},
        {WM_COMMAND, &Window::OnReflect},
        {WM_CTLCOLOREDIT, &Window::OnReflect},
        {WM_CTLCOLORSTATIC, &Window::OnReflect},
        {WM_NOTIFY, &Window::OnNotify},
        {WM_SYSCOMMAND, &Window::OnSysCommand},
        {WM_DPICHANGED, &Window::OnDpiChanged},
        {UIM_SHADOWIMAGE, &Window::OnShadowImage},
        {UIM_SHADOWTHEME, &Window::OnShadowTheme},
        {WM_GETOBJECT, &Window::OnGetObject},
    };
    for (uint32_t m :
         {UIM_DISPEVENT, UIM_FINDCONTROL, UIM_FINDCONTROLATPOINT, UIM_CAPTIONRECT, UIM_GETDPISCALE, UIM_DELAYEDCLEANUP,
          UIM_SYNCMAXRESTORE, UIM_SETMESSAGEFILTER, UIM_RESERVED, UIM_REDRAWROOT, UIM_RELOADIMAGES}) {
      t.push_back({m, &Window::OnInternal});
    }
    std::sort(t.begin(), t.end(), [](const MessageEntry& a, const MessageEntry& b) { return a.message < b.message; });
    return t;
  }();
  return table;
}

LResult Window::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  const std::vector<MessageEntry>& table = MessageTable();
  const auto it = std::lower_bound(table.begin(), table.end(), message,
                                   [](const MessageEntry& e, uint32_t m) { return e.message < m; });
  if (it != table.end() && it->message == message) {
    if (const std::optional<LResult> result = (this->*(it->handler))(message, wparam, lparam)) {
      handled = true;
      return *result;
    }
  }
  return def_window_proc(hwnd_, message, wparam, lparam);
}

std::optional<LResult> Window::OnCreateMessage(uint32_t, WParam, LParam) { return OnCreate(); }

std::optional<LResult> Window::OnSize(uint32_t, WParam wparam, LParam lparam) {
  Size corner = round_corner_;
  ScaleSize(corner, true);
  if (wparam != SIZE_MINIMIZED && (corner.cx != 0 || corner.cy != 0)) {
    Rect client;
    get_client_rect(hwnd_, &client);
    set_window_rgn(hwnd_, Region::round_rect(client, corner.cx, corner.cy), true);
  }
  SendTo(focus_, EVENT_WINDOWSIZE, wparam, lparam, 0, Point{});
  if (root_ != nullptr)
    root_->NeedUpdate();
  PostMessage(UIM_SYNCMAXRESTORE, wparam, lparam);
  if (wparam == SIZE_MAXIMIZED)
    shadow_.OnMaximize(true);
  else if (wparam == SIZE_RESTORED)
    shadow_.OnMaximize(false);
  return 0;
}

std::optional<LResult> Window::OnPaintMessage(uint32_t, WParam, LParam) {
  OnPaint();
  return 0;
}

// The whole window is client area: nothing is drawn outside the tree.
std::optional<LResult> Window::OnNoNonClient(uint32_t message, WParam, LParam) {
  return message == WM_ERASEBKGND ? 1 : 0;
}

std::optional<LResult> Window::OnNcActivate(uint32_t, WParam wparam, LParam) {
  if (is_iconic(hwnd_))
    return std::nullopt;
  return wparam == 0 ? 1 : 0;
}

std::optional<LResult> Window::OnNcCalcSize(uint32_t, WParam, LParam) {
  if (saved_cursor_)
    set_cursor(saved_cursor_);
  if ((get_window_long_ptr(hwnd_, GWL_STYLE) & WS_CHILD) != 0)
    return std::nullopt;
  return 0;
}

std::optional<LResult> Window::OnSizeMove(uint32_t message, WParam, LParam) {
  sizing_ = message == WM_ENTERSIZEMOVE;
  if (sizing_) {
    saved_cursor_ = get_cursor();
    return std::nullopt;
  }
  set_window_pos(hwnd_, Hwnd{}, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  destroy_cursor(saved_cursor_);
  saved_cursor_ = Cursor{};
  return std::nullopt;
}

std::optional<LResult> Window::OnNcHitTest(uint32_t, WParam, LParam lparam) {
  Point point = point_from_lparam(lparam);
  screen_to_client(hwnd_, &point);
  return HitTestCode(point);
}

int Window::HitTestCode(Point p) const {
  Rect r;
  get_client_rect(hwnd_, &r);
  if (!shadow_window_) {
    const Rect m = GetScaledShadowBox();
    r = Rect{r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom};
  }
  if (!is_zoomed(hwnd_)) {
    Rect b = size_box_;
    ScaleRect(b, true);
    const bool at_left = p.x >= r.left && p.x < r.left + b.left;
    const bool at_right = p.x > r.right - b.right && p.x <= r.right;
    if (p.y < r.top + b.top)
      return p.y < r.top ? HTCLIENT : at_left ? HTTOPLEFT : at_right ? HTTOPRIGHT : HTTOP;
    if (p.y > r.bottom - b.bottom)
      return p.y > r.bottom ? HTCLIENT : at_left ? HTBOTTOMLEFT : at_right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < r.left + b.left)
      return p.x < r.left ? HTCLIENT : HTLEFT;
    if (p.x > r.right - b.right)
      return p.x > r.right ? HTCLIENT : HTRIGHT;
  }
  Rect c = caption_;
  ScaleRect(c, true);
  if (p.x < r.left + c.left || p.x >= r.right - c.right || p.y < r.top + c.top || p.y >= r.top + c.bottom)
    return HTCLIENT;
  // Plain labels and boxes in the caption band drag the window.
  const ControlBase* control = FindControlAtPoint(p);
  return control == nullptr || TakesClicksInCaption(control) ? HTCLIENT : HTCAPTION;
}

std::optional<LResult> Window::OnGetMinMaxInfo(uint32_t, WParam, LParam lparam) {
  auto* info = reinterpret_cast<MinMaxInfo*>(lparam);
  if (info == nullptr)
    return std::nullopt;
  MonitorInfo monitor;
  if (get_monitor_info(monitor_from_window(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    // A maximised window covers the work area, not the task bar.
    const Rect work = offset(monitor.work, -monitor.monitor.left, -monitor.monitor.top);
    info->max_size = Point{work.width(), work.height()};
    info->max_position = Point{work.left, work.top};
  }
  const Rect m = GetScaledShadowBox();
  auto apply = [&](Size limit, Point& out) {
    ScaleSize(limit, true);
    const int x = limit.cx + m.left + m.right;
    const int y = limit.cy + m.top + m.bottom;
    if (x != 0)
      out.x = x;
    if (y != 0)
      out.y = y;
  };
  apply(max_info_, info->max_track_size);
  apply(min_info_, info->min_track_size);
  // A minimum larger than the screen would keep part of the window out of
  // reach for good.
  if (info->max_size.x > 0 && info->max_size.y > 0) {
    info->min_track_size.x = std::min(info->min_track_size.x, info->max_size.x);
    info->min_track_size.y = std::min(info->min_track_size.y, info->max_size.y);
  }
  return std::nullopt;
}

std::optional<LResult> Window::OnClose(uint32_t, WParam, LParam) {
  SendTo(hover_, EVENT_MOUSELEAVE, 0, 0, 0, Point{});
  SendTo(pressed_, EVENT_BUTTONUP, 0, 0, 0, Point{});
  KillFocusControl();
  return std::nullopt;
}

std::optional<LResult> Window::OnReflect(uint32_t message, WParam wparam, LParam lparam) {
  if (lparam == 0)
    return std::nullopt;
  return send_message(hwnd_from_lparam(lparam), message + kReflected, wparam, lparam);
}

std::optional<LResult> Window::OnNotify(uint32_t message, WParam wparam, LParam lparam) {
  if (lparam == 0)
    return 0;
  const auto* header = reinterpret_cast<const NmHdr*>(lparam);
  send_message(header->hwnd_from, message + kReflected, wparam, lparam);
  return std::nullopt;
}

std::optional<LResult> Window::OnSysCommand(uint32_t, WParam wparam, LParam) {
  if ((wparam & 0xFFF0) != SC_CLOSE)
    return std::nullopt;
  PostMessage(WM_CLOSE, 0, 0);
  return 0;
}

std::optional<LResult> Window::OnDpiChanged(uint32_t, WParam wparam, LParam lparam) {
  dpi_scale_ = MulDiv(loword(wparam), 100, 96);
  if (const auto* suggested = reinterpret_cast<const Rect*>(lparam); suggested != nullptr) {
    set_window_pos(hwnd_, Hwnd{}, suggested->left, suggested->top, suggested->width(), suggested->height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PostMessage(WM_SIZE, 0, 0);
  return std::nullopt;
}

std::optional<LResult> Window::OnShadowImage(uint32_t, WParam wparam, LParam lparam) {
  if (lparam == 0)
    return 0;
  if (wparam != 0) {
    SetShadowImage(reinterpret_cast<const char16_t*>(lparam));
    return 0;
  }
  auto* buffer = reinterpret_cast<char16_t*>(lparam);
  const std::u16string& image = shadow_.GetImage();
  const size_t n = std::min<size_t>(image.size(), kShadowImageChars - 1);
  std::copy_n(image.begin(), n, buffer);
  buffer[n] = u'\0';
  return 0;
}

std::optional<LResult> Window::OnShadowTheme(uint32_t, WParam wparam, LParam lparam) {
  if (wparam != 0 && lparam != 0 && shadow_.GetBox() != nullptr)
    shadow_.GetBox()->ApplyTheme(reinterpret_cast<const char16_t*>(lparam));
  return 0;
}

std::optional<LResult> Window::OnGetObject(uint32_t, WParam wparam, LParam lparam) {
  // Providers exist only with the switch on; the switch is read here first.
  if (!IsUiAutomationOn() || static_cast<int32_t>(lparam) != UiaRootObjectId)
    return std::nullopt;
  IUiaHost* host = GetUiaHost();
  if (host == nullptr)
    return static_cast<LResult>(E_NOTIMPL);
  return host->ReturnRawElementProvider(hwnd_, wparam, lparam, GetAccessibleProvider());
}

std::optional<LResult> Window::OnInternal(uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case UIM_DISPEVENT:
      if (wparam != 0)
        sink_ = reinterpret_cast<IDispEvent*>(lparam);
      else if (lparam != 0)
        *reinterpret_cast<IDispEvent**>(lparam) = sink_;
      return 0;
    case UIM_FINDCONTROL: {
      if (lparam == 0)
        return 0;
      return reinterpret_cast<LResult>(dynamic_cast<IControl*>(FindControl(reinterpret_cast<const char16_t*>(lparam))));
    }
    case UIM_FINDCONTROLATPOINT: {
      if (lparam == 0)
        return 0;
      return reinterpret_cast<LResult>(dynamic_cast<IControl*>(FindControlAtPoint(*reinterpret_cast<Point*>(lparam))));
    }
    case UIM_CAPTIONRECT:
      if (auto* rect = reinterpret_cast<Rect*>(lparam); rect != nullptr)
        wparam != 0 ? static_cast<void>(caption_ = *rect) : static_cast<void>(*rect = caption_);
      return 0;
    case UIM_GETDPISCALE:
      if (wparam == 0 && lparam != 0)
        *reinterpret_cast<int*>(lparam) = dpi_scale_;
      return 0;
    case UIM_DELAYEDCLEANUP: RunDelayedCleanup(); return 0;
    case UIM_SYNCMAXRESTORE: SyncMaxRestore(); return 0;
    case UIM_SETMESSAGEFILTER: filter_ = reinterpret_cast<IMessageFilter*>(lparam); return 0;
    case UIM_REDRAWROOT:
      if (root_ != nullptr)
        root_->Redraw(false);
      return 0;
    case UIM_RELOADIMAGES:
      if (root_ != nullptr)
        root_->ReleaseImages();
      return 0;
    default: return 0;
  }
}

}  // namespace zuruva
