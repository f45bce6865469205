#include "platform/window/x11/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace vq::win::x11 {

std::vector<unsigned long> read_property32(Display* d, Window w, Atom property, Atom type, long max_items) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(d, w, property, 0, max_items, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && actual == type) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data)
    XFree(data);
  return items;
}

namespace {

// Xlib's handlers are process-wide; each display registers what it wants.
struct Guarded {
  std::function<void()> on_lost;
  bool lost = false;
  unsigned long trap_serial = 0;  // errors at or after it are trapped
  bool trapping = false;
  bool trapped = false;
};

std::mutex& registry_mu() {
  static std::mutex mu;
  return mu;
}

std::map<Display*, Guarded>& registry() {
  static auto* map = new std::map<Display*, Guarded>;
  return *map;
}

int on_protocol_error(Display* display, XErrorEvent* error) {
  std::lock_guard lock(registry_mu());
  auto it = registry().find(display);
  if (it != registry().end() && it->second.trapping && error->serial >= it->second.trap_serial)
    it->second.trapped = true;
  return 0;
}

int on_io_error(Display* display) {
  std::function<void()> on_lost;
  {
    std::lock_guard lock(registry_mu());
    auto it = registry().find(display);
    if (it != registry().end() && !it->second.lost) {
      it->second.lost = true;
      on_lost = it->second.on_lost;
    }
  }
  if (on_lost)
    on_lost();
  return 0;
}

// Returning from here leaves the connection marked broken: later calls do
// nothing instead of ending the process.
void on_io_error_exit(Display*, void*) {}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(&on_protocol_error);
    XSetIOErrorHandler(&on_io_error);
  });
}

Atom intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

Atoms intern_all(Display* d, int screen) {
  Atoms a{};
  a.wm_protocols = intern(d, "WM_PROTOCOLS");
  a.wm_delete_window = intern(d, "WM_DELETE_WINDOW");
  a.wm_state = intern(d, "WM_STATE");
  a.net_wm_ping = intern(d, "_NET_WM_PING");
  a.net_wm_pid = intern(d, "_NET_WM_PID");
  a.net_wm_name = intern(d, "_NET_WM_NAME");
  a.utf8_string = intern(d, "UTF8_STRING");
  a.net_wm_window_type = intern(d, "_NET_WM_WINDOW_TYPE");
  a.type_normal = intern(d, "_NET_WM_WINDOW_TYPE_NORMAL");
  a.type_dialog = intern(d, "_NET_WM_WINDOW_TYPE_DIALOG");
  a.type_popup_menu = intern(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
  a.type_combo = intern(d, "_NET_WM_WINDOW_TYPE_COMBO");
  a.type_tooltip = intern(d, "_NET_WM_WINDOW_TYPE_TOOLTIP");
  a.type_utility = intern(d, "_NET_WM_WINDOW_TYPE_UTILITY");
  a.net_wm_state = intern(d, "_NET_WM_STATE");
  a.state_above = intern(d, "_NET_WM_STATE_ABOVE");
  a.state_skip_taskbar = intern(d, "_NET_WM_STATE_SKIP_TASKBAR");
  a.state_skip_pager = intern(d, "_NET_WM_STATE_SKIP_PAGER");
  a.state_maximized_vert = intern(d, "_NET_WM_STATE_MAXIMIZED_VERT");
  a.state_maximized_horz = intern(d, "_NET_WM_STATE_MAXIMIZED_HORZ");
  a.motif_wm_hints = intern(d, "_MOTIF_WM_HINTS");
  a.net_active_window = intern(d, "_NET_ACTIVE_WINDOW");
  a.net_client_list = intern(d, "_NET_CLIENT_LIST");
  a.net_wm_moveresize = intern(d, "_NET_WM_MOVERESIZE");
  a.net_supported = intern(d, "_NET_SUPPORTED");
  a.net_supporting_wm_check = intern(d, "_NET_SUPPORTING_WM_CHECK");
  a.net_workarea = intern(d, "_NET_WORKAREA");
  a.net_current_desktop = intern(d, "_NET_CURRENT_DESKTOP");
  a.net_wm_cm = intern(d, ("_NET_WM_CM_S" + std::to_string(screen)).c_str());
  a.clipboard = intern(d, "CLIPBOARD");
  a.targets = intern(d, "TARGETS");
  a.incr = intern(d, "INCR");
  a.text = intern(d, "TEXT");
  a.text_plain_utf8 = intern(d, "text/plain;charset=utf-8");
  a.transfer = intern(d, "VQ_SELECTION_TRANSFER");
  return a;
}

// The window the window manager names as its own, when one runs.
Window wm_check_window(Display* d, Window root, Atom check) {
  const std::vector<unsigned long> items = read_property32(d, root, check, XA_WINDOW, 1);
  return items.size() == 1 ? static_cast<Window>(items[0]) : 0;
}

}  // namespace

void guard_display(Display* display, std::function<void()> on_lost) {
  install_handlers();
  {
    std::lock_guard lock(registry_mu());
    registry()[display] = Guarded{std::move(on_lost)};
  }
  XSetIOErrorExitHandler(display, &on_io_error_exit, nullptr);
}

void forget_display(Display* display) {
  std::lock_guard lock(registry_mu());
  registry().erase(display);
}

std::unique_ptr<Connection> Connection::open(const std::string& name, std::function<void()> on_lost,
                                             std::string* error) {
  install_handlers();
  Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (d == nullptr) {
    if (error)
      *error = "cannot open X display \"" + std::string(XDisplayName(name.empty() ? nullptr : name.c_str())) + "\"";
    return nullptr;
  }
  std::unique_ptr<Connection> c(new Connection);
  c->display_ = d;
  c->name_ = DisplayString(d);
  guard_display(d, std::move(on_lost));
  c->screen_ = DefaultScreen(d);
  c->root_ = RootWindow(d, c->screen_);
  c->atoms_ = intern_all(d, c->screen_);
  // Shared memory only works beside the server, in its byte order.
  c->has_shm_ = XShmQueryExtension(d) && ImageByteOrder(d) == LSBFirst;
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XShapeQueryExtension(d, &event_base, &error_base) && XShapeQueryVersion(d, &major, &minor))
    c->has_input_shape_ = major > 1 || (major == 1 && minor >= 1);
  if (XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || minor >= 5)) {
    c->randr_event_base_ = event_base;
  }
  return c;
}

Connection::~Connection() {
  if (display_ == nullptr)
    return;
  XCloseDisplay(display_);
  forget_display(display_);
}

bool Connection::lost() const {
  std::lock_guard lock(registry_mu());
  auto it = registry().find(display_);
  return it == registry().end() || it->second.lost;
}

bool Connection::compositing() const { return XGetSelectionOwner(display_, atoms_.net_wm_cm) != None; }

bool Connection::window_manager_supports(Atom feature) const {
  if (wm_check_window(display_, root_, atoms_.net_supporting_wm_check) == 0)
    return false;
  const std::vector<unsigned long> supported = read_property32(display_, root_, atoms_.net_supported, XA_ATOM, 4096);
  return std::find(supported.begin(), supported.end(), feature) != supported.end();
}

bool Connection::succeeds(const std::function<void()>& requests) {
  XSync(display_, False);
  {
    std::lock_guard lock(registry_mu());
    Guarded& g = registry()[display_];
    g.trapping = true;
    g.trapped = false;
    g.trap_serial = NextRequest(display_);
  }
  requests();
  XSync(display_, False);
  std::lock_guard lock(registry_mu());
  Guarded& g = registry()[display_];
  g.trapping = false;
  return !g.trapped && !g.lost;
}

}  // namespace vq::win::x11
