// What the X11 desktop offers besides windows: cursors, the clipboard, the
// input method's spot, the window manager's move loop and screenshots.
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/window/hit_test_codes.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/x11/x11_window_record.h"

namespace vq::win::x11 {
namespace {

unsigned int font_cursor(uint32_t idc) {
  switch (idc) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_UPARROW: return XC_center_ptr;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_NO: return XC_X_cursor;
    case IDC_HAND: return XC_hand2;
    default: return XC_left_ptr;
  }
}

// _NET_WM_MOVERESIZE directions by hit-test code.
long move_resize_direction(int32_t hit) {
  switch (hit) {
    case HTTOPLEFT: return 0;
    case HTTOP: return 1;
    case HTTOPRIGHT: return 2;
    case HTRIGHT: return 3;
    case HTBOTTOMRIGHT: return 4;
    case HTBOTTOM: return 5;
    case HTBOTTOMLEFT: return 6;
    case HTLEFT: return 7;
    default: return 8;  // move
  }
}

}  // namespace

void X11Desktop::show_cursor(Cursor cursor) {
  std::lock_guard lock(mu_);
  if (lost_)
    return;
  Display* d = connection_->display();
  ::Cursor shown = 0;
  if (!cursor) {
    if (blank_cursor_ == 0) {
      const char bits[1] = {0};
      Pixmap empty = XCreateBitmapFromData(d, connection_->root(), bits, 1, 1);
      XColor black{};
      blank_cursor_ = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
      XFreePixmap(d, empty);
    }
    shown = blank_cursor_;
  } else {
    auto it = cursors_.find(cursor.id);
    if (it == cursors_.end())
      it = cursors_.emplace(cursor.id, XCreateFontCursor(d, font_cursor(cursor.id))).first;
    shown = it->second;
  }
  if (shown == shown_cursor_)
    return;
  shown_cursor_ = shown;
  for (const auto& [key, w] : windows_) {
    if (w->id != 0 && w->kind != Kind::child)
      XDefineCursor(d, w->id, shown);
  }
  if (grab_window_ != 0) {
    XChangeActivePointerGrab(
        d, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask, shown,
        CurrentTime);
  }
  XFlush(d);
}

std::optional<std::u16string> X11Desktop::selection_text(Clipboard& selection) {
  std::lock_guard lock(mu_);
  if (lost_)
    return std::nullopt;
  std::optional<std::u16string> text = selection.text(last_time_, std::chrono::seconds(2));
  kick_if_queued();
  return text;
}

bool X11Desktop::set_selection_text(Clipboard& selection, std::u16string_view text) {
  std::lock_guard lock(mu_);
  if (lost_)
    return false;
  const bool ok = selection.set_text(std::u16string(text), last_time_);
  kick_if_queued();
  return ok;
}

std::optional<std::u16string> X11Desktop::clipboard_text() { return selection_text(*clipboard_); }

bool X11Desktop::set_clipboard_text(std::u16string_view text) { return set_selection_text(*clipboard_, text); }

std::optional<std::u16string> X11Desktop::primary_text() { return selection_text(*primary_); }

bool X11Desktop::set_primary_text(std::u16string_view text) { return set_selection_text(*primary_, text); }

void X11Desktop::clear_primary_text() {
  std::lock_guard lock(mu_);
  if (lost_)
    return;
  primary_->clear(last_time_);
  XFlush(connection_->display());
}

void X11Desktop::set_ime_spot(Hwnd hwnd, Point client) {
  Point screen = client;
  client_to_screen(hwnd, &screen);
  Hwnd top = hwnd;
  while (get_window_long_ptr(top, GWL_STYLE) & WS_CHILD)
    top = get_parent(top);
  std::lock_guard lock(mu_);
  XWin* w = find(top);
  if (w == nullptr || w->xic == nullptr || lost_)
    return;
  ime_->set_spot(w->xic, Point{screen.x - w->rect.left, screen.y - w->rect.top});
}

bool X11Desktop::begin_size_move(Hwnd hwnd, int32_t hit, Point cursor) {
  std::lock_guard lock(mu_);
  XWin* w = find(hwnd);
  if (lost_ || w == nullptr || w->kind != Kind::managed || !w->mapped ||
      !connection_->window_manager_supports(connection_->atoms().net_wm_moveresize)) {
    return false;
  }
  Display* d = connection_->display();
  // The press that started it holds the pointer; the window manager needs it.
  XUngrabPointer(d, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w->id;
  e.xclient.message_type = connection_->atoms().net_wm_moveresize;
  e.xclient.format = 32;
  e.xclient.data.l[0] = cursor.x;
  e.xclient.data.l[1] = cursor.y;
  e.xclient.data.l[2] = move_resize_direction(hit);
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;
  XSendEvent(d, connection_->root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  XFlush(d);
  moving_ = hwnd;
  return true;
}

Image X11Desktop::capture_screen() {
  std::lock_guard lock(mu_);
  Image out;
  if (lost_)
    return out;
  Display* d = connection_->display();
  XSync(d, False);
  const int width = DisplayWidth(d, connection_->screen());
  const int height = DisplayHeight(d, connection_->screen());
  XImage* image = XGetImage(d, connection_->root(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr)
    return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  Visual* v = DefaultVisual(d, connection_->screen());
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0)
      return 0u;
    int shift = 0;
    while (!((mask >> shift) & 1))
      ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / max);
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.pixels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | channel(p, v->red_mask) << 16 | channel(p, v->green_mask) << 8 | channel(p, v->blue_mask);
    }
  }
  XDestroyImage(image);
  kick_if_queued();
  return out;
}

// An id handed to another program must name a window the server knows, also
// before the window is first shown: the X window is made (unmapped) then.
uint64_t X11Desktop::native_window_id(Hwnd hwnd) {
  if (lost_)
    return 0;
  std::lock_guard lock(mu_);
  XWin* w = find(hwnd);
  if (w == nullptr)
    return 0;
  if (w->id == 0) {
    ensure_window(*w, read_layer_state(hwnd));
    if (w->id != 0)
      XFlush(connection_->display());
  }
  return w->id;
}

bool X11Desktop::native_window_exists(uint64_t id) {
  if (id == 0 || lost_)
    return false;
  // A window that is gone answers BadWindow, which the connection ignores;
  // the request then reports failure.
  XWindowAttributes attributes;
  return XGetWindowAttributes(connection_->display(), static_cast<::Window>(id), &attributes) != 0;
}

bool X11Desktop::set_native_owner(Hwnd hwnd, uint64_t owner) {
  if (lost_ || !native_window_exists(owner))
    return false;
  const uint64_t id = native_window_id(hwnd);
  if (id == 0)
    return false;
  std::lock_guard lock(mu_);
  XSetTransientForHint(connection_->display(), static_cast<::Window>(id), static_cast<::Window>(owner));
  XFlush(connection_->display());
  return true;
}

bool X11Desktop::native_window_rect(uint64_t id, Rect* out) {
  if (id == 0 || lost_)
    return false;
  std::lock_guard lock(mu_);
  Display* d = connection_->display();
  XWindowAttributes a;
  if (XGetWindowAttributes(d, static_cast<::Window>(id), &a) == 0)
    return false;
  int x = 0;
  int y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(d, static_cast<::Window>(id), connection_->root(), 0, 0, &x, &y, &child))
    return false;
  *out = Rect{x, y, x + a.width, y + a.height};
  return true;
}

// The window manager's list of clients when it keeps one (the root's
// children are then its frames), else the root's children themselves.
uint64_t X11Desktop::native_process_window() {
  if (lost_)
    return 0;
  std::lock_guard lock(mu_);
  Display* d = connection_->display();
  const Atoms& a = connection_->atoms();
  const ::Window root = connection_->root();
  std::vector<unsigned long> candidates = read_property32(d, root, a.net_client_list, XA_WINDOW, 4096);
  if (candidates.empty()) {
    ::Window r = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &r, &parent, &children, &count) != 0 && children != nullptr)
      candidates.assign(children, children + std::min(count, 4096u));
    if (children != nullptr)
      XFree(children);
  }
  const auto pid = static_cast<unsigned long>(getpid());
  const auto usable = [&](unsigned long id) {
    const auto w = static_cast<::Window>(id);
    XWindowAttributes attributes;
    ::Window owner = 0;
    return find_x(w) == nullptr && read_property32(d, w, a.net_wm_pid, XA_CARDINAL, 1) == std::vector{pid} &&
           XGetWindowAttributes(d, w, &attributes) != 0 && attributes.map_state == IsViewable &&
           !attributes.override_redirect && XGetTransientForHint(d, w, &owner) == 0;
  };
  const std::vector<unsigned long> active = read_property32(d, root, a.net_active_window, XA_WINDOW, 1);
  if (active.size() == 1 && usable(active[0]))
    return active[0];
  for (unsigned long id : candidates) {
    if (usable(id))
      return id;
  }
  return 0;
}

}  // namespace vq::win::x11
