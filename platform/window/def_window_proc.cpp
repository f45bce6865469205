// The default handling of messages a window procedure passes on.
#include "platform/window/backend.h"
#include "platform/window/clock.h"
#include "platform/window/cursors.h"
#include "platform/window/hit_test_codes.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/screen.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

using detail::lock;

struct Family {
  bool valid = false;
  bool child = false;
  Hwnd parent;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  Cursor class_cursor;
};

Family family(Hwnd h) {
  auto held = lock();
  const detail::WindowRecord* w = detail::find_locked(h);
  if (!w)
    return {};
  return Family{true, (w->style & WS_CHILD) != 0, w->parent, w->style, w->ex_style, w->cls->cursor};
}

uint32_t border_cursor(int32_t hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

LResult default_set_cursor(Hwnd h, WParam wparam, LParam lparam) {
  const Family f = family(h);
  if (f.child && send_message(f.parent, WM_SETCURSOR, wparam, lparam) != 0)
    return 1;
  const auto hit = static_cast<int16_t>(loword(static_cast<uintptr_t>(lparam)));
  if (hit == HTCLIENT) {
    if (f.class_cursor)
      set_cursor(f.class_cursor);
    return 0;
  }
  set_cursor(load_cursor(border_cursor(hit)));
  return 0;
}

// The display system may run the loop itself (a window manager's own move);
// otherwise the layer tracks the mouse under the capture.
bool display_runs_size_move(Hwnd h, int32_t hit) {
  Backend* backend = nullptr;
  Point cursor;
  {
    auto held = lock();
    backend = detail::sys().backend;
    cursor = detail::sys().cursor_pos;
  }
  return backend && backend->begin_size_move(h, hit, cursor);
}

void start_size_move(Hwnd h, int32_t hit) {
  if (display_runs_size_move(h, hit)) {
    detail::call_window_proc(h, WM_ENTERSIZEMOVE, 0, 0);
    return;
  }
  MinMaxInfo mmi;
  mmi.max_track_size = Point{get_system_metrics(SM_CXVIRTUALSCREEN), get_system_metrics(SM_CYVIRTUALSCREEN)};
  detail::call_window_proc(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&mmi));
  {
    auto held = lock();
    const detail::WindowRecord* w = detail::find_locked(h);
    if (!w)
      return;
    w->queue->size_move = detail::SizeMove{
        h, hit, detail::sys().cursor_pos, detail::screen_rect_locked(*w), mmi.min_track_size, mmi.max_track_size};
  }
  detail::call_window_proc(h, WM_ENTERSIZEMOVE, 0, 0);
  set_capture(h);
}

LResult system_command(Hwnd h, uint32_t command, uint32_t detail_bits) {
  switch (command) {
    case SC_CLOSE: send_message(h, WM_CLOSE, 0, 0); return 0;
    case SC_MINIMIZE: show_window(h, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: show_window(h, SW_MAXIMIZE); return 0;
    case SC_RESTORE: show_window(h, SW_RESTORE); return 0;
    case SC_MOVE:
      if (!is_zoomed(h))
        start_size_move(h, HTCAPTION);
      return 0;
    case SC_SIZE:
      if (!is_zoomed(h) && detail_bits >= WMSZ_LEFT && detail_bits <= WMSZ_BOTTOMRIGHT) {
        start_size_move(h, HTLEFT + static_cast<int32_t>(detail_bits - WMSZ_LEFT));
      }
      return 0;
    default: return 0;
  }
}

LResult nc_button_down(Hwnd h, WParam hit, LParam lparam) {
  const auto code = static_cast<int32_t>(hit);
  if (code == HTCAPTION)
    return send_message(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
  if (is_sizing_border(code)) {
    return send_message(h, WM_SYSCOMMAND, SC_SIZE + static_cast<uint32_t>(code - HTLEFT) + WMSZ_LEFT, lparam);
  }
  return 0;
}

LResult pass_to_parent(Hwnd h, uint32_t message, WParam wparam, LParam lparam) {
  const Family f = family(h);
  return f.child ? send_message(f.parent, message, wparam, lparam) : 0;
}

}  // namespace

LResult def_window_proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_NCCREATE:
    case WM_NCACTIVATE:
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE:
    case WM_NATIVEDESTROYED: destroy_window(hwnd); return 0;
    case WM_NCHITTEST: {
      Rect r;
      return get_window_rect(hwnd, &r) && r.contains(point_from_lparam(lparam)) ? HTCLIENT : HTNOWHERE;
    }
    case WM_SETCURSOR: return default_set_cursor(hwnd, wparam, lparam);
    case WM_MOUSEACTIVATE: {
      if (const LResult r = pass_to_parent(hwnd, message, wparam, lparam))
        return r;
      return (family(hwnd).ex_style & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (loword(wparam) != WA_INACTIVE && hiword(wparam) == 0)
        set_focus(hwnd);
      return 0;
    case WM_RBUTTONUP: {
      Point p = point_from_lparam(lparam);
      client_to_screen(hwnd, &p);
      send_message(hwnd, WM_CONTEXTMENU, to_wparam(hwnd), point_to_lparam(p));
      return 0;
    }
    case WM_NCRBUTTONUP: send_message(hwnd, WM_CONTEXTMENU, to_wparam(hwnd), lparam); return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: return pass_to_parent(hwnd, message, wparam, lparam);
    case WM_NCLBUTTONDOWN: return nc_button_down(hwnd, wparam, lparam);
    case WM_NCLBUTTONDBLCLK:
      if (static_cast<int32_t>(wparam) == HTCAPTION && (family(hwnd).style & WS_MAXIMIZEBOX)) {
        send_message(hwnd, WM_SYSCOMMAND, is_zoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      }
      return 0;
    case WM_SYSCOMMAND:
      return system_command(hwnd, static_cast<uint32_t>(wparam) & 0xFFF0, static_cast<uint32_t>(wparam) & 0x000F);
    case WM_SYSKEYDOWN:
      if (wparam == VK_F4 && (static_cast<uint32_t>(lparam) & (1u << 29))) {
        send_message(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_PAINT: {
      PaintStruct ps;
      begin_paint(hwnd, &ps);
      end_paint(hwnd, &ps);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace vq::win
