#include "platform/window/x11/x11_desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/logfile/log_file.h"
#include "platform/text/utf.h"
#include "platform/window/desktop.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/x11/x11_screen.h"
#include "platform/window/x11/x11_window_record.h"

namespace vq::win::x11 {

using text::from_utf8;
using text::to_utf8;
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int32_t kLostExitCode = 1;

// The window's limits as its WM_GETMINMAXINFO answers them.
void query_min_max(Hwnd hwnd, X11Desktop::LayerState* state) {
  MinMaxInfo mmi;
  const Point screen{get_system_metrics(SM_CXVIRTUALSCREEN), get_system_metrics(SM_CYVIRTUALSCREEN)};
  mmi.max_track_size = screen;
  send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&mmi));
  if (mmi.min_track_size.x > 0 || mmi.min_track_size.y > 0)
    state->min_track = mmi.min_track_size;
  if (mmi.max_track_size.x < screen.x || mmi.max_track_size.y < screen.y)
    state->max_track = mmi.max_track_size;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open(X11Config config, std::string* error) {
  std::unique_ptr<X11Desktop> desk(new X11Desktop(std::move(config)));
  X11Desktop* self = desk.get();
  desk->connection_ = Connection::open(
      desk->config_.display_name, [self] { self->lost_ = true; }, error);
  if (!desk->connection_)
    return nullptr;
  Connection& c = *desk->connection_;
  Display* d = c.display();
  desk->ime_ = std::make_unique<InputMethod>(d);
  desk->clipboard_ = std::make_unique<Clipboard>(c, c.atoms().clipboard);
  desk->primary_ = std::make_unique<Clipboard>(c, XA_PRIMARY);
  XSelectInput(d, c.root(), PropertyChangeMask);
  if (c.has_randr())
    XRRSelectInput(d, c.root(), RRScreenChangeNotifyMask);
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(d, True, &detectable);
  desk->read_alt_mask();
  desk->wm_present_ = c.window_manager_supports(c.atoms().net_active_window);
  desk->screen_ = read_screen_config(c, desk->config_.dpi ? desk->config_.dpi : dpi_from_environment());
  desk->wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  desk->wheel_timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  XFlush(d);
  install_backend(desk.get());
  desk->installed_ = true;
  return desk;
}

X11Desktop::X11Desktop(X11Config config) : config_(std::move(config)) {}

X11Desktop::~X11Desktop() {
  if (installed_)
    uninstall_backend();
  std::lock_guard lock(mu_);
  if (!connection_)
    return;
  for (auto& [key, w] : windows_) {
    if (w->id != 0 && w->kind != Kind::child)
      destroy_x_window(*w);
  }
  windows_.clear();
  if (!lost_) {
    Display* d = connection_->display();
    for (const auto& [idc, cursor] : cursors_)
      XFreeCursor(d, cursor);
    if (blank_cursor_ != 0)
      XFreeCursor(d, blank_cursor_);
  }
  clipboard_.reset();
  primary_.reset();
  ime_.reset();
  connection_.reset();
  if (wake_fd_ >= 0)
    ::close(wake_fd_);
  if (wheel_timer_fd_ >= 0)
    ::close(wheel_timer_fd_);
}

const std::string& X11Desktop::display_name() const { return connection_->name(); }

X11Desktop::XWin* X11Desktop::find(Hwnd hwnd) {
  auto it = windows_.find(hwnd.value);
  return it == windows_.end() ? nullptr : it->second.get();
}

X11Desktop::XWin* X11Desktop::find_x(Window id) {
  auto it = by_x_.find(id);
  return it == by_x_.end() ? nullptr : find(Hwnd{it->second});
}

unsigned long X11Desktop::x_window(Hwnd hwnd) const {
  std::lock_guard lock(mu_);
  auto it = windows_.find(hwnd.value);
  return it == windows_.end() ? 0 : it->second->id;
}

ScreenConfig X11Desktop::screen() const {
  std::lock_guard lock(screen_mu_);
  return screen_;
}

void X11Desktop::on_window_created(Hwnd hwnd) {
  std::lock_guard lock(mu_);
  auto w = std::make_unique<XWin>();
  w->hwnd = hwnd;
  windows_[hwnd.value] = std::move(w);
}

void X11Desktop::destroy_x_window(XWin& w, bool on_server) {
  if (w.id == 0)
    return;
  // Sub-windows go with their parent on the server; their client side here.
  for (auto& [key, other] : windows_) {
    if (other->id != 0 && other->x_parent == w.id)
      destroy_x_window(*other, false);
  }
  const bool live = !lost_;
  Display* d = connection_->display();
  if (grab_window_ == w.id) {
    if (live) {
      XUngrabPointer(d, CurrentTime);
      XUngrabKeyboard(d, CurrentTime);
    }
    grab_window_ = 0;
  }
  if (focus_window_ == w.id)
    focus_window_ = 0;
  // Client memory is freed either way; on a lost connection the requests
  // go nowhere.
  ime_->destroy_context(w.xic);
  w.xic = nullptr;
  w.surface.reset();
  XFreeGC(d, w.gc);
  if (live) {
    if (on_server)
      XDestroyWindow(d, w.id);
    if (w.colormap != 0)
      XFreeColormap(d, w.colormap);
  }
  by_x_.erase(w.id);
  w.id = 0;
  w.mapped = false;
  w.iconic = false;
  // What a new X window for it has to be told again.
  w.region.reset();
  w.bounding.clear();
  w.input.clear();
}

void X11Desktop::on_window_destroyed(Hwnd hwnd) {
  {
    std::lock_guard lock(mu_);
    if (XWin* w = find(hwnd)) {
      destroy_x_window(*w);
      windows_.erase(hwnd.value);
    }
    stacked_.erase(std::remove(stacked_.begin(), stacked_.end(), hwnd), stacked_.end());
    if (last_active_ == hwnd)
      last_active_ = Hwnd{};
    if (moving_ == hwnd)
      moving_.reset();
    if (!lost_)
      XFlush(connection_->display());
  }
  std::lock_guard lock(alpha_mu_);
  alpha_.erase(hwnd.value);
}

// Creates the X window (not mapped) with its parent's or owner's first.
void X11Desktop::ensure_window(XWin& w, const LayerState& state) {
  if (w.id != 0 || !state.exists || lost_)
    return;
  Window parent = connection_->root();
  if (state.style & WS_CHILD) {
    XWin* p = find(state.parent);
    if (p == nullptr)
      return;
    ensure_window(*p, read_layer_state(state.parent));
    if (p->id == 0)
      return;
    parent = p->id;
  }
  create_x_window(w, state, parent);
}

void X11Desktop::apply_state(XWin& w, const LayerState& state) {
  Display* d = connection_->display();
  if (w.id == 0 && (state.own_visible || state.shown)) {
    ensure_window(w, state);
    // Made again after another client destroyed it: its sub-windows went too.
    for (auto& [key, other] : windows_) {
      if (w.id == 0 || other->kind != Kind::child || other->id != 0)
        continue;
      const LayerState child = read_layer_state(other->hwnd);
      if (child.parent == w.hwnd)
        apply_state(*other, child);
    }
  }
  if (w.id == 0)
    return;
  if (state.rect != w.rect) {
    XMoveResizeWindow(d, w.id, state.rect.left, state.rect.top, static_cast<unsigned>(std::max(state.rect.width(), 1)),
                      static_cast<unsigned>(std::max(state.rect.height(), 1)));
    w.rect = state.rect;
  }
  apply_region(w, state);
  if (w.kind == Kind::managed && class_hint_of(state) != w.class_hint) {
    w.class_hint = class_hint_of(state);
    XChangeProperty(d, w.id, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(w.class_hint.data()), static_cast<int>(w.class_hint.size()));
  }
  if (w.kind == Kind::managed && state.icon != w.icon) {
    w.icon = state.icon;
    set_icon_property(d, w.id, w.icon.get());
  }
  if (w.kind == Kind::managed && state.title != w.title) {
    w.title = state.title;
    const Atoms& a = connection_->atoms();
    for (Atom p : {static_cast<Atom>(XA_WM_NAME), a.net_wm_name}) {
      XChangeProperty(d, w.id, p, a.utf8_string, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(w.title.data()), static_cast<int>(w.title.size()));
    }
  }
  apply_mapping(w, state);
}

void X11Desktop::apply_mapping(XWin& w, const LayerState& state) {
  Display* d = connection_->display();
  if (w.kind == Kind::child) {
    if (state.own_visible != w.mapped) {
      state.own_visible ? XMapWindow(d, w.id) : XUnmapWindow(d, w.id);
      w.mapped = state.own_visible;
    }
    return;
  }
  const bool want_mapped = w.kind == Kind::managed ? state.visible : state.shown;
  if (!want_mapped && w.mapped) {
    if (w.kind == Kind::managed)
      XWithdrawWindow(d, w.id, connection_->screen());
    else
      XUnmapWindow(d, w.id);
    w.mapped = w.iconic = false;
    return;
  }
  if (!want_mapped)
    return;
  if (!w.mapped) {
    if (w.kind == Kind::managed)
      set_size_hints(w, state);
    XMapWindow(d, w.id);
    w.mapped = true;
    w.iconic = false;
  }
  if (w.kind != Kind::managed)
    return;
  if (state.minimized && !w.iconic) {
    w.iconic = true;
    // Without a window manager nobody keeps an icon: the window goes away.
    wm_present_ ? static_cast<void>(XIconifyWindow(d, w.id, connection_->screen()))
                : static_cast<void>(XUnmapWindow(d, w.id));
  } else if (!state.minimized && w.iconic) {
    w.iconic = false;
    XMapWindow(d, w.id);
  }
  const Atoms& a = connection_->atoms();
  const bool above = (state.ex_style & WS_EX_TOPMOST) != 0;
  if (above != w.above) {
    w.above = above;
    change_wm_state(w, state, above, a.state_above, 0);
  }
  if (state.maximized != w.maximized && !w.following_wm) {
    w.maximized = state.maximized;
    change_wm_state(w, state, state.maximized, a.state_maximized_vert, a.state_maximized_horz);
  }
}

// A mapped window's state is the window manager's to change, when asked;
// without one nobody would, so the window says it itself.
void X11Desktop::change_wm_state(XWin& w, const LayerState& state, bool add, Atom first, Atom second) {
  Display* d = connection_->display();
  const Atoms& a = connection_->atoms();
  if (!wm_present_) {
    const std::vector<Atom> states = wm_states_of(a, state);
    XChangeProperty(d, w.id, a.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    return;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.id;
  e.xclient.message_type = a.net_wm_state;
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(first);
  e.xclient.data.l[2] = static_cast<long>(second);
  e.xclient.data.l[3] = 1;
  XSendEvent(d, connection_->root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
}

void X11Desktop::on_window_changed(Hwnd hwnd) {
  if (lost_)
    return;
  LayerState state = read_layer_state(hwnd);
  if (!state.exists)
    return;
  bool first_map = false;
  {
    std::lock_guard lock(mu_);
    const XWin* w = find(hwnd);
    first_map = w && !w->mapped && state.visible && kind_of(state) == Kind::managed;
  }
  if (first_map)
    query_min_max(hwnd, &state);
  std::vector<Hwnd> order;
  for (const WindowView& v : desktop_snapshot()) {
    if (!v.hwnd || (get_window_long_ptr(v.hwnd, GWL_STYLE) & WS_CHILD))
      continue;
    order.push_back(v.hwnd);
  }
  const Hwnd active = get_active_window();
  std::lock_guard lock(mu_);
  XWin* w = find(hwnd);
  if (w == nullptr || lost_)
    return;
  apply_state(*w, state);
  restack(order);
  if (active != last_active_) {
    last_active_ = active;
    if (XWin* a = find(active); a && a->kind == Kind::managed)
      request_focus(*a);
  }
  const XWin* a = find(active);
  update_grab(active, a && a->kind == Kind::popup && a->mapped);
  XFlush(connection_->display());
  kick_if_queued();
}

// Pop-ups follow the layer's z-order beside the windows next to them; managed
// windows are the window manager's to stack, unless none runs.
void X11Desktop::restack(const std::vector<Hwnd>& bottom_first) {
  std::vector<XWin*> list;
  std::vector<Hwnd> kept;
  for (Hwnd h : bottom_first) {
    XWin* w = find(h);
    if (w && w->id != 0 && w->mapped && w->kind != Kind::child) {
      list.push_back(w);
      kept.push_back(h);
    }
  }
  if (kept == stacked_)
    return;
  stacked_ = kept;
  Display* d = connection_->display();
  for (size_t i = 1; i < list.size(); ++i) {
    XWin* lower = list[i - 1];
    XWin* upper = list[i];
    XWindowChanges change{};
    if (upper->kind == Kind::popup || !wm_present_) {
      change.sibling = lower->frame;
      change.stack_mode = Above;
      XConfigureWindow(d, upper->frame, CWSibling | CWStackMode, &change);
    } else if (lower->kind == Kind::popup) {
      change.sibling = upper->frame;
      change.stack_mode = Below;
      XConfigureWindow(d, lower->frame, CWSibling | CWStackMode, &change);
    }
  }
  if (!list.empty() && (list.back()->kind == Kind::popup || !wm_present_))
    XRaiseWindow(d, list.back()->frame);
}

void X11Desktop::request_focus(XWin& w) {
  if (!w.mapped || w.iconic)
    return;
  Display* d = connection_->display();
  if (wm_present_) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.id;
    e.xclient.message_type = connection_->atoms().net_active_window;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application
    e.xclient.data.l[1] = static_cast<long>(last_time_);
    e.xclient.data.l[2] = static_cast<long>(focus_window_);
    XSendEvent(d, connection_->root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  } else {
    XSetInputFocus(d, w.id, RevertToParent, CurrentTime);
  }
}

// While a pop-up is the active window the pointer and the keyboard are ours,
// so a click anywhere reaches us; events over our own windows still arrive
// there (owner events).
void X11Desktop::update_grab(Hwnd active, bool popup_shown) {
  Display* d = connection_->display();
  XWin* w = popup_shown ? find(active) : nullptr;
  if (w != nullptr && grab_window_ != w->id) {
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    if (XGrabPointer(d, w->id, True, mask, GrabModeAsync, GrabModeAsync, None, shown_cursor_, CurrentTime) ==
        GrabSuccess) {
      XGrabKeyboard(d, w->id, True, GrabModeAsync, GrabModeAsync, CurrentTime);
      grab_window_ = w->id;
    }
  } else if (w == nullptr && grab_window_ != 0) {
    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    grab_window_ = 0;
  }
}

void X11Desktop::present(Hwnd hwnd, const FrameView& frame, const Rect& area) {
  if (lost_)
    return;
  Rect r;
  if (!get_window_rect(hwnd, &r))
    return;
  std::lock_guard lock(mu_);
  XWin* w = find(hwnd);
  if (w == nullptr || lost_)
    return;
  ensure_window(*w, read_layer_state(hwnd));
  if (w->id == 0)
    return;
  w->surface->resize(r.width(), r.height(), kWhite);
  w->surface->write(frame, area, PixelMode::opaque, 255);
  w->surface->push(w->id, w->gc, area);
  XFlush(connection_->display());
  kick_if_queued();
}

void X11Desktop::update_layered(Hwnd hwnd, const FrameView& frame, uint8_t constant_alpha) {
  if (lost_)
    return;
  {
    std::lock_guard lock(alpha_mu_);
    Alpha& a = alpha_[hwnd.value];
    a.width = frame.width;
    a.height = frame.height;
    a.constant = constant_alpha;
    a.values.resize(static_cast<size_t>(frame.width) * frame.height);
    for (int32_t y = 0; y < frame.height; ++y) {
      for (int32_t x = 0; x < frame.width; ++x)
        a.values[static_cast<size_t>(y) * frame.width + x] = static_cast<uint8_t>(frame_pixel(frame, x, y) >> 24);
    }
  }
  std::lock_guard lock(mu_);
  XWin* w = find(hwnd);
  if (w == nullptr || lost_)
    return;
  ensure_window(*w, read_layer_state(hwnd));
  if (w->id == 0)
    return;
  const Rect all{0, 0, frame.width, frame.height};
  w->surface->resize(frame.width, frame.height, 0);
  w->surface->write(frame, all, w->argb ? PixelMode::premultiplied : PixelMode::straight, constant_alpha);
  if (constant_alpha == 0 && !w->argb) {
    const FrameView nothing{frame.data, 0, 0, frame.stride};
    shape_layered(*w, nothing);
  } else {
    shape_layered(*w, frame);
  }
  w->surface->push(w->id, w->gc, all);
  XFlush(connection_->display());
  kick_if_queued();
}

bool X11Desktop::is_transparent_at(Hwnd hwnd, Point client) const {
  std::lock_guard lock(alpha_mu_);
  auto it = alpha_.find(hwnd.value);
  if (it == alpha_.end() || it->second.constant == 0)
    return true;
  const Alpha& a = it->second;
  if (client.x < 0 || client.y < 0 || client.x >= a.width || client.y >= a.height)
    return true;
  return a.values[static_cast<size_t>(client.y) * a.width + client.x] == 0;
}

std::vector<int> X11Desktop::event_fds() const {
  if (lost_)
    return {};
  return {ConnectionNumber(connection_->display()), wake_fd_, wheel_timer_fd_};
}

void X11Desktop::on_event_fd_ready(int fd) {
  if (fd == wheel_timer_fd_) {
    uint64_t expired = 0;
    [[maybe_unused]] ssize_t n = ::read(wheel_timer_fd_, &expired, sizeof expired);
    Actions actions;
    {
      std::lock_guard lock(mu_);
      flush_wheel(&actions);
    }
    for (const auto& action : actions)
      action();
    return;
  }
  if (fd == wake_fd_) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
  }
  handle_events(fd != wake_fd_);
  if (lost_)
    report_loss();
}

void X11Desktop::prepare_to_wait() {
  if (lost_) {
    report_loss();
    // Also ends loops nested inside the one that saw the first quit.
    post_quit_message(kLostExitCode);
    return;
  }
  handle_events(false);
  if (lost_)
    report_loss();
}

void X11Desktop::report_loss() {
  if (loss_reported_)
    return;
  loss_reported_ = true;
  const std::u16string line =
      u"Lost the connection to X display " + from_utf8(connection_->name()) + u"; the program ends.";
  if (config_.log)
    config_.log(line);
  else
    platform::write_debug_output(line);
  post_quit_message(kLostExitCode);
}

// Events another thread's round trip read off the socket would not wake the
// event thread's poll.
void X11Desktop::kick_if_queued() {
  if (lost_ || XEventsQueued(connection_->display(), QueuedAlready) == 0)
    return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

std::optional<int32_t> X11Desktop::pump_until_idle() {
  for (int round = 0; round < 64; ++round) {
    bool quiet = true;
    {
      std::lock_guard lock(mu_);
      if (!lost_) {
        XSync(connection_->display(), False);
        quiet = XEventsQueued(connection_->display(), QueuedAlready) == 0;
      }
    }
    handle_events(false);
    if (lost_)
      report_loss();
    // What waits for the frame's end is due now for a caller that pumps.
    Actions actions;
    {
      std::lock_guard lock(mu_);
      if (wheel_)
        quiet = false;
      flush_wheel(&actions);
    }
    for (const auto& action : actions)
      action();
    if (std::optional<int32_t> code = MessageLoop{}.run_until_idle())
      return code;
    if (quiet)
      break;
  }
  return std::nullopt;
}

}  // namespace vq::win::x11
