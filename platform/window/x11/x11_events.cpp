// X events into the layer: read under the backend's lock, turned into calls on
// the layer that run after the lock is let go (the layer calls back into the
// backend).
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <chrono>

#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/input_injection.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/x11/x11_keys.h"
#include "platform/window/x11/x11_screen.h"
#include "platform/window/x11/x11_window_record.h"

namespace vq::win::x11 {

using text::from_utf8;
using text::to_utf8;
namespace {

constexpr int32_t kWheelNotch = 120;
// The notches of one wheel message at most (its delta is 16 bits).
constexpr int32_t kMaxWheelDelta = 32767 / kWheelNotch * kWheelNotch;
// A screen's frame: notches closer together than this scroll together.
constexpr std::chrono::milliseconds kFrame{16};

long read_wm_state(Display* d, Window w, Atom wm_state) {
  const std::vector<unsigned long> state = read_property32(d, w, wm_state, wm_state, 2);
  return state.empty() ? -1 : static_cast<long>(state[0]);
}

// Whether _NET_WM_STATE holds both maximised atoms.
bool has_maximized_state(Display* d, Window w, const Atoms& a) {
  const std::vector<unsigned long> states = read_property32(d, w, a.net_wm_state, XA_ATOM, 64);
  const auto has = [&](Atom atom) { return std::find(states.begin(), states.end(), atom) != states.end(); };
  return has(a.state_maximized_vert) && has(a.state_maximized_horz);
}

// The child of the root that holds `w`: the window manager's frame around it.
Window frame_of(Display* d, Window root, Window w) {
  for (int depth = 0; depth < 16; ++depth) {
    Window r = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &count))
      return w;
    if (children)
      XFree(children);
    if (parent == root || parent == 0)
      return w;
    w = parent;
  }
  return w;
}

}  // namespace

void X11Desktop::note_time(Time time) {
  if (time != CurrentTime)
    last_time_ = time;
}

void X11Desktop::handle_events(bool read_socket) {
  Actions actions;
  {
    std::lock_guard lock(mu_);
    if (lost_)
      return;
    Display* d = connection_->display();
    bool focus_changed = false;
    if (read_socket)
      XEventsQueued(d, QueuedAfterReading);
    while (!lost_ && XEventsQueued(d, QueuedAlready) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (XFilterEvent(&event, None))
        continue;
      translate(event, &actions, &focus_changed);
    }
    if (focus_changed && !lost_)
      follow_x_focus(&actions);
    if (!lost_)
      XFlush(d);
  }
  for (const auto& action : actions)
    action();
}

void X11Desktop::translate(XEvent& event, Actions* actions, bool* focus_changed) {
  Display* d = connection_->display();
  const Atoms& a = connection_->atoms();
  if (connection_->has_randr() && event.type == connection_->randr_event_base() + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    ScreenConfig config = read_screen_config(*connection_, config_.dpi ? config_.dpi : dpi_from_environment());
    std::lock_guard lock(screen_mu_);
    screen_ = std::move(config);
    return;
  }
  if (clipboard_->handle(event) || primary_->handle(event))
    return;
  switch (event.type) {
    case Expose:
      if (XWin* w = find_x(event.xexpose.window); w && w->surface) {
        const XExposeEvent& e = event.xexpose;
        w->surface->push(w->id, w->gc, Rect{e.x, e.y, e.x + e.width, e.y + e.height});
      }
      return;
    case ConfigureNotify: translate_configure(event.xconfigure, actions); return;
    case DestroyNotify: translate_destroy(event.xdestroywindow, actions); return;
    case ReparentNotify:
      if (XWin* w = find_x(event.xreparent.window))
        w->frame = frame_of(d, connection_->root(), w->id);
      return;
    case PropertyNotify: translate_property(event.xproperty, actions); return;
    case ButtonPress:
    case ButtonRelease: translate_button(event.xbutton, actions); return;
    case MotionNotify: {
      note_time(event.xmotion.time);
      if (moving_) {
        actions->push_back([h = *moving_] { inject_size_move_end(h); });
        moving_.reset();
      }
      const Point p{event.xmotion.x_root, event.xmotion.y_root};
      actions->push_back([p] { inject_mouse_move(p); });
      return;
    }
    case EnterNotify:
    case LeaveNotify: translate_crossing(event, actions); return;
    case KeyPress:
    case KeyRelease:
      flush_wheel(actions);  // the notches before the key scroll first
      translate_key(event, actions);
      return;
    case FocusIn:
    case FocusOut: {
      const XFocusChangeEvent& f = event.xfocus;
      // Keys pressed or released while the focus was away (or under a window
      // manager's grab, which reports as a grab's end) were never seen here.
      if (event.type == FocusIn && find_x(f.window) != nullptr)
        follow_modifiers(std::nullopt, 0, actions);
      if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyInferior || f.detail == NotifyPointer)
        return;
      if (XWin* w = find_x(f.window))
        ime_->set_focus(w->xic, event.type == FocusIn);
      *focus_changed = true;
      return;
    }
    case ClientMessage: translate_client_message(event.xclient, actions); return;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      read_alt_mask();
      return;
    default: (void)a; return;
  }
}

void X11Desktop::translate_crossing(const XEvent& event, Actions* actions) {
  Display* d = connection_->display();
  const XCrossingEvent& e = event.xcrossing;
  if (moving_ && e.mode == NotifyUngrab) {
    actions->push_back([h = *moving_] { inject_size_move_end(h); });
    moving_.reset();
  }
  if (event.type != LeaveNotify || e.mode != NotifyNormal || e.detail == NotifyInferior)
    return;
  // Leaving for the desktop or another program ends the layer's hover and
  // leave tracking there; moving on to another window of ours is the motion
  // that follows.
  XEvent next;
  if (XEventsQueued(d, QueuedAlready) > 0 && XPeekEvent(d, &next) && next.type == EnterNotify &&
      find_x(next.xcrossing.window) != nullptr) {
    return;
  }
  const Point p{e.x_root, e.y_root};
  actions->push_back([p] { inject_mouse_move(p); });
}

void X11Desktop::translate_key(XEvent& event, Actions* actions) {
  XKeyEvent& key = event.xkey;
  note_time(key.time);
  XWin* w = find_x(key.window);
  // Keys under a pop-up's grab are typed into the window that has the focus.
  if (w && w->kind == Kind::popup)
    w = find_x(focus_window_);
  const KeySym base = XLookupKeysym(&key, 0);
  if (key.keycode != 0)
    follow_modifiers(key.state, virtual_key_of(base), actions);
  if (event.type == KeyRelease) {
    if (const uint32_t vk = virtual_key_of(base))
      actions->push_back([vk] { inject_key(vk, false, u""); });
    return;
  }
  KeySym typed_sym = NoSymbol;
  std::u16string text = from_utf8(ime_->lookup(w ? w->xic : nullptr, &key, &typed_sym));
  // Delete types DEL on X; on the layer's keyboard it types nothing.
  if (base == XK_Delete || base == XK_KP_Delete)
    text.clear();
  uint32_t vk = virtual_key_of(base);
  if (vk == 0)
    vk = virtual_key_of(typed_sym);
  if (key.keycode == 0 || vk == 0) {
    // An input-method commit, or a key the layer has no code for.
    if (!text.empty())
      actions->push_back([text] { inject_text(text); });
    return;
  }
  actions->push_back([vk, text] { inject_key(vk, true, text); });
}

void X11Desktop::translate_button(const XButtonEvent& b, Actions* actions) {
  note_time(b.time);
  if (moving_) {
    actions->push_back([h = *moving_] { inject_size_move_end(h); });
    moving_.reset();
  }
  follow_modifiers(b.state, 0, actions);
  const Point p{b.x_root, b.y_root};
  if (b.type == ButtonPress && grab_window_ != 0 && b.window == grab_window_) {
    XWin* popup = find_x(grab_window_);
    if (popup && !popup->rect.contains(p)) {
      // Outside every window of ours: the pop-up loses the activation to the
      // window that has the X focus, as if the program had been left.
      XWin* focused = find_x(focus_window_);
      const Hwnd back = focused ? focused->hwnd : Hwnd{};
      actions->push_back([back] { set_active_window(back); });
      return;
    }
  }
  const bool down = b.type == ButtonPress;
  if (b.button != Button4 && b.button != Button5)
    flush_wheel(actions);
  switch (b.button) {
    case Button1: actions->push_back([p, down] { inject_mouse_button(MouseButton::left, down, p); }); return;
    case Button2: actions->push_back([p, down] { inject_mouse_button(MouseButton::middle, down, p); }); return;
    case Button3: actions->push_back([p, down] { inject_mouse_button(MouseButton::right, down, p); }); return;
    case Button4:
    case Button5:
      if (down)
        merge_wheel(p, b.button == Button4 ? kWheelNotch : -kWheelNotch, actions);
      return;
    default: return;
  }
}

void X11Desktop::merge_wheel(Point at, int32_t delta, Actions* actions) {
  if (wheel_ && (wheel_->at != at || (wheel_->delta > 0) != (delta > 0)))
    flush_wheel(actions);
  const auto now = std::chrono::steady_clock::now();
  if (!wheel_ && now - wheel_sent_ >= kFrame) {
    wheel_sent_ = now;
    actions->push_back([at, delta] { inject_mouse_wheel(at, delta); });
    return;
  }
  if (!wheel_) {
    wheel_ = PendingWheel{at, 0};
    const auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(wheel_sent_ + kFrame - now);
    itimerspec when{};
    when.it_value.tv_nsec = std::max<long>(1, static_cast<long>(due.count()));
    timerfd_settime(wheel_timer_fd_, 0, &when, nullptr);
  }
  wheel_->delta = std::clamp(wheel_->delta + delta, -kMaxWheelDelta, kMaxWheelDelta);
}

void X11Desktop::flush_wheel(Actions* actions) {
  if (!wheel_)
    return;
  const PendingWheel wheel = *wheel_;
  wheel_.reset();
  wheel_sent_ = std::chrono::steady_clock::now();
  const itimerspec off{};
  timerfd_settime(wheel_timer_fd_, 0, &off, nullptr);
  actions->push_back([wheel] { inject_mouse_wheel(wheel.at, wheel.delta); });
}

// A window manager moved or sized a top-level window: the layer follows.
void X11Desktop::translate_configure(const XConfigureEvent& c, Actions* actions) {
  XWin* w = find_x(c.window);
  if (w == nullptr || w->kind != Kind::managed || c.window != c.event)
    return;
  Point origin{c.x, c.y};
  if (!c.send_event && w->frame != w->id) {
    Window child = 0;
    XTranslateCoordinates(connection_->display(), w->id, connection_->root(), 0, 0, &origin.x, &origin.y, &child);
  }
  const Rect r{origin.x, origin.y, origin.x + c.width, origin.y + c.height};
  if (r == w->rect)
    return;
  w->rect = r;
  actions->push_back([h = w->hwnd, r] {
    set_window_pos(h, Hwnd{}, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

// Another client destroyed a window of ours (xdotool's windowclose): the
// layer's window stays until the program lets it go, and a new X window is
// made if it is shown again.
void X11Desktop::translate_destroy(const XDestroyWindowEvent& e, Actions* actions) {
  XWin* w = find_x(e.window);
  if (w == nullptr || e.window != e.event)
    return;
  const bool top_level = w->kind != Kind::child;
  destroy_x_window(*w, false);
  if (top_level)
    actions->push_back([h = w->hwnd] { inject_native_window_destroyed(h); });
}

void X11Desktop::translate_client_message(const XClientMessageEvent& m, Actions* actions) {
  const Atoms& a = connection_->atoms();
  if (m.message_type != a.wm_protocols || m.format != 32)
    return;
  const auto protocol = static_cast<Atom>(m.data.l[0]);
  if (protocol == a.net_wm_ping) {
    XEvent reply{};
    reply.xclient = m;
    reply.xclient.window = connection_->root();
    XSendEvent(connection_->display(), connection_->root(), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &reply);
    return;
  }
  XWin* w = find_x(m.window);
  if (protocol == a.wm_delete_window && w != nullptr)
    actions->push_back([h = w->hwnd] { post_message(h, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void X11Desktop::translate_property(const XPropertyEvent& p, Actions* actions) {
  note_time(p.time);
  Display* d = connection_->display();
  const Atoms& a = connection_->atoms();
  if (p.window == connection_->root()) {
    if (p.atom == a.net_supporting_wm_check)
      wm_present_ = connection_->window_manager_supports(a.net_active_window);
    if (p.atom == a.net_workarea || p.atom == a.net_current_desktop || p.atom == XA_RESOURCE_MANAGER) {
      ScreenConfig config = read_screen_config(*connection_, config_.dpi ? config_.dpi : dpi_from_environment());
      std::lock_guard lock(screen_mu_);
      screen_ = std::move(config);
    }
    return;
  }
  XWin* w = find_x(p.window);
  if (w == nullptr || w->kind != Kind::managed || !w->mapped)
    return;
  if (p.atom == a.net_wm_state) {
    // The window manager maximised or restored the window (its own keys, a
    // double click on its frame); what we asked for ourselves changes nothing.
    const bool maximized = has_maximized_state(d, w->id, a);
    if (maximized == w->maximized)
      return;
    w->maximized = maximized;
    w->following_wm = true;
    actions->push_back([this, h = w->hwnd, maximized] {
      if (is_zoomed(h) != maximized)
        send_message(h, WM_SYSCOMMAND, maximized ? SC_MAXIMIZE : SC_RESTORE, 0);
      std::lock_guard lock(mu_);
      if (XWin* x = find(h))
        x->following_wm = false;
    });
    return;
  }
  if (p.atom != a.wm_state)
    return;
  // The window manager minimised or restored the window (its task bar).
  const long state = read_wm_state(d, w->id, a.wm_state);
  if (state == IconicState && !w->iconic) {
    w->iconic = true;
    actions->push_back([h = w->hwnd] { post_message(h, WM_SYSCOMMAND, SC_MINIMIZE, 0); });
  } else if (state == NormalState && w->iconic) {
    w->iconic = false;
    actions->push_back([h = w->hwnd] { post_message(h, WM_SYSCOMMAND, SC_RESTORE, 0); });
  }
}

void X11Desktop::follow_modifiers(std::optional<unsigned> state, uint32_t except_vk, Actions* actions) {
  if (!state) {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int x = 0;
    int y = 0;
    unsigned mask = 0;
    // The mask is the server's whatever screen the pointer is on.
    XQueryPointer(connection_->display(), connection_->root(), &root, &child, &root_x, &root_y, &x, &y, &mask);
    state = mask;
  }
  const ModifierKeys held{(*state & ShiftMask) != 0, (*state & ControlMask) != 0, (*state & alt_mask_) != 0};
  actions->push_back([held, except_vk] { inject_modifier_keys(held, except_vk); });
}

// Alt is whatever modifier the keymap gives the keys the layer maps to it
// (Mod1 as a rule; AltGr is usually Mod5).
void X11Desktop::read_alt_mask() {
  Display* d = connection_->display();
  unsigned mask = 0;
  for (const KeySym sym : {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R, XK_ISO_Level3_Shift})
    mask |= XkbKeysymToModifiers(d, sym);
  alt_mask_ = mask != 0 ? mask : Mod1Mask;
}

// The X focus moved: the layer's activation follows, except that a pop-up of
// ours stays active while the X focus rests on one of our windows.
void X11Desktop::follow_x_focus(Actions* actions) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(connection_->display(), &focus, &revert);
  XWin* w = find_x(focus);
  while (w != nullptr && w->kind == Kind::child)
    w = find_x(w->x_parent);
  const Hwnd target = w && w->kind == Kind::managed ? w->hwnd : Hwnd{};
  focus_window_ = target ? w->id : 0;
  actions->push_back([this, target] {
    const Hwnd active = get_active_window();
    if (active == target)
      return;
    if (target) {
      bool popup_active = false;
      {
        std::lock_guard lock(mu_);
        const XWin* a = find(active);
        popup_active = a && a->kind == Kind::popup;
      }
      if (!popup_active)
        set_active_window(target);
    } else if (active) {
      set_active_window(Hwnd{});
    }
  });
}

}  // namespace vq::win::x11
