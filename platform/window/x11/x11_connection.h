// One connection to an X display: the atoms the backend speaks, the
// extensions the server offers, and error handling that never ends the
// process. Protocol errors are ignored (a window the window manager has
// already destroyed is no fault of ours) unless a caller traps them; a lost
// connection is reported once through `on_lost` and every later Xlib call on
// it returns at once.
//
// Not thread-safe: the owner serialises every use.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vq::win::x11 {

struct Atoms {
  Atom wm_protocols, wm_delete_window, wm_state, net_wm_ping, net_wm_pid, net_wm_name, utf8_string;
  Atom net_wm_window_type, type_normal, type_dialog, type_popup_menu, type_combo, type_tooltip, type_utility;
  Atom net_wm_state, state_above, state_skip_taskbar, state_skip_pager, state_maximized_vert, state_maximized_horz,
      motif_wm_hints;
  Atom net_active_window, net_wm_moveresize, net_supported, net_supporting_wm_check, net_client_list;
  Atom net_workarea, net_current_desktop, net_wm_cm;
  Atom clipboard, targets, incr, text, text_plain_utf8, transfer;
};

class Connection {
 public:
  // Null with a reason when the display cannot be opened. `on_lost` runs
  // inside the Xlib call that found the connection gone: it must not call
  // Xlib or take locks the caller may hold.
  static std::unique_ptr<Connection> open(const std::string& name, std::function<void()> on_lost, std::string* error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  const Atoms& atoms() const { return atoms_; }
  const std::string& name() const { return name_; }
  bool lost() const;

  bool has_shm() const { return has_shm_; }
  // After the server refused a segment (a display on another machine).
  void disable_shm() { has_shm_ = false; }
  bool has_input_shape() const { return has_input_shape_; }
  bool has_randr() const { return randr_event_base_ >= 0; }
  int randr_event_base() const { return randr_event_base_; }

  // A compositing manager runs on the screen (alpha of ARGB windows counts).
  bool compositing() const;
  // A window manager runs and says it supports `feature` (_NET_SUPPORTED).
  bool window_manager_supports(Atom feature) const;

  // Runs `requests` and waits for the server; false when one of them raised
  // a protocol error.
  bool succeeds(const std::function<void()>& requests);

 private:
  Connection() = default;

  Display* display_ = nullptr;
  std::string name_;
  int screen_ = 0;
  Window root_ = 0;
  Atoms atoms_{};
  bool has_shm_ = false;
  bool has_input_shape_ = false;
  int randr_event_base_ = -1;
};

// Makes protocol errors on `display` harmless and routes a lost connection to
// `on_lost` instead of ending the process; for connections a test or tool
// opens beside the backend's. Undone by forget_display before XCloseDisplay.
void guard_display(Display* display, std::function<void()> on_lost);
void forget_display(Display* display);

// The items of a 32-bit property of `type` on `w` (Xlib hands them as
// longs), at most `max_items`; none when it is missing or of another type.
std::vector<unsigned long> read_property32(Display* d, Window w, Atom property, Atom type, long max_items);

}  // namespace vq::win::x11
