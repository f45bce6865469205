// The X11 backend: every window of the layer shown as an X window.
//
// Top-level windows are managed by the window manager, undecorated (the
// program draws its own caption), transient for their owner, kept off the
// task bar by their styles; pop-ups (WS_POPUP tool windows: menus, drop-downs,
// tooltips, shadows) are override-redirect windows stacked by the layer's own
// z-order, and while one of them is the active window the pointer and the
// keyboard are grabbed, so a click outside the program's windows deactivates
// it. Child windows are X sub-windows. Frames are pushed with MIT-SHM where
// the server allows it; layered windows get a 32-bit ARGB visual when a
// compositor runs and a shape mask otherwise; click-through windows take no
// input.
//
// Opening it installs it for the whole process (see install_backend); the
// opening thread handles the connection's events from its message wait.
// Losing the connection logs one line and ends that thread's message loops
// (WM_QUIT with exit code 1); every later call does nothing.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/headless_compositor.h"
#include "platform/window/x11/x11_clipboard.h"
#include "platform/window/x11/x11_connection.h"
#include "platform/window/x11/x11_ime.h"
#include "platform/window/x11/x11_surface.h"

namespace vq::win::x11 {

struct X11Config {
  std::string display_name;                      // empty: $DISPLAY
  std::optional<int32_t> dpi;                    // instead of Xft.dpi
  std::function<void(std::u16string_view)> log;  // default: standard error
};

class X11Desktop final : public Backend {
 public:
  // Null with a reason when the display cannot be opened.
  static std::unique_ptr<X11Desktop> open(X11Config config, std::string* error);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // For tests and tools: handles everything the server has for this client
  // (one round trip), then the calling thread's messages until idle, until
  // both are quiet; the exit code of a WM_QUIT met on the way.
  std::optional<int32_t> pump_until_idle();
  // The root window as the screen shows it, opaque.
  Image capture_screen();
  bool connection_lost() const { return lost_; }
  const std::string& display_name() const;
  // The X window showing `hwnd`, 0 while it has none.
  unsigned long x_window(Hwnd hwnd) const;

  // Backend.
  ScreenConfig screen() const override;
  void on_window_created(Hwnd hwnd) override;
  void on_window_destroyed(Hwnd hwnd) override;
  void on_window_changed(Hwnd hwnd) override;
  void present(Hwnd hwnd, const FrameView& frame, const Rect& area) override;
  void update_layered(Hwnd hwnd, const FrameView& frame, uint8_t constant_alpha) override;
  bool is_transparent_at(Hwnd hwnd, Point client) const override;
  void show_cursor(Cursor cursor) override;
  std::optional<std::u16string> clipboard_text() override;
  bool set_clipboard_text(std::u16string_view text) override;
  std::optional<std::u16string> primary_text() override;
  bool set_primary_text(std::u16string_view text) override;
  void clear_primary_text() override;
  void set_ime_spot(Hwnd hwnd, Point client) override;
  std::vector<int> event_fds() const override;
  void on_event_fd_ready(int fd) override;
  void prepare_to_wait() override;
  bool begin_size_move(Hwnd hwnd, int32_t hit, Point cursor) override;
  uint64_t native_window_id(Hwnd hwnd) override;
  bool native_window_exists(uint64_t id) override;
  bool set_native_owner(Hwnd hwnd, uint64_t owner) override;
  bool native_window_rect(uint64_t id, Rect* out) override;
  uint64_t native_process_window() override;

  enum class Kind { managed, popup, child };
  // Internal (x11_window_record.h).
  struct XWin;
  struct LayerState;

 private:
  using Actions = std::vector<std::function<void()>>;

  explicit X11Desktop(X11Config config);

  // x11_desktop_services.cpp: CLIPBOARD or PRIMARY.
  std::optional<std::u16string> selection_text(Clipboard& selection);
  bool set_selection_text(Clipboard& selection, std::u16string_view text);
  // x11_desktop.cpp
  XWin* find(Hwnd hwnd);
  XWin* find_x(Window id);
  void ensure_window(XWin& w, const LayerState& state);
  // `on_server` false: the server has destroyed it already (another client
  // did); only what this client keeps for it goes.
  void destroy_x_window(XWin& w, bool on_server = true);
  void apply_state(XWin& w, const LayerState& state);
  void apply_mapping(XWin& w, const LayerState& state);
  // Adds or removes one or two (`second` may be 0) _NET_WM_STATE atoms.
  void change_wm_state(XWin& w, const LayerState& state, bool add, Atom first, Atom second);
  void restack(const std::vector<Hwnd>& bottom_first);
  void update_grab(Hwnd active, bool popup_shown);
  void request_focus(XWin& w);
  void report_loss();
  void kick_if_queued();
  // x11_window_setup.cpp
  void create_x_window(XWin& w, const LayerState& state, Window parent);
  void set_managed_properties(XWin& w, const LayerState& state);
  void set_size_hints(XWin& w, const LayerState& state);
  void apply_region(XWin& w, const LayerState& state);
  void shape_layered(XWin& w, const FrameView& frame);
  // x11_events.cpp
  void handle_events(bool read_socket);
  void translate(XEvent& event, Actions* actions, bool* focus_changed);
  void translate_key(XEvent& event, Actions* actions);
  void translate_crossing(const XEvent& event, Actions* actions);
  void translate_button(const XButtonEvent& button, Actions* actions);
  void translate_configure(const XConfigureEvent& configure, Actions* actions);
  void translate_destroy(const XDestroyWindowEvent& destroy, Actions* actions);
  void translate_client_message(const XClientMessageEvent& message, Actions* actions);
  void translate_property(const XPropertyEvent& property, Actions* actions);
  void follow_x_focus(Actions* actions);
  // The layer's Shift, Ctrl and Alt follow X's state bits (`state` of an
  // event, or the server's now when `state` is empty): a release the window
  // manager kept never leaves a modifier held here.
  void follow_modifiers(std::optional<unsigned> state, uint32_t except_vk, Actions* actions);
  void read_alt_mask();
  void note_time(Time time);
  // A notch that comes less than a frame after the last one the layer got
  // waits for the frame's end with those that follow it, so a fast wheel
  // scrolls and paints once a frame.
  void merge_wheel(Point at, int32_t delta, Actions* actions);
  // The notches waiting go to the layer now.
  void flush_wheel(Actions* actions);

  const X11Config config_;
  mutable std::mutex mu_;  // every Xlib call and the state below
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<InputMethod> ime_;
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<Clipboard> primary_;
  std::map<uint64_t, std::unique_ptr<XWin>> windows_;
  std::map<Window, uint64_t> by_x_;
  std::vector<Hwnd> stacked_;  // top-level windows as last stacked, bottom first
  Hwnd last_active_;
  Window grab_window_ = 0;
  Window focus_window_ = 0;     // our managed window with the X focus
  std::optional<Hwnd> moving_;  // a window manager's move or size loop runs
  Time last_time_ = CurrentTime;
  unsigned alt_mask_ = Mod1Mask;  // the modifier bits of the keys the layer calls Alt
  ::Cursor blank_cursor_ = 0;
  std::map<uint32_t, ::Cursor> cursors_;
  ::Cursor shown_cursor_ = 0;
  bool supports_moveresize_ = false;
  bool wm_present_ = false;
  int wake_fd_ = -1;
  struct PendingWheel {
    Point at;
    int32_t delta = 0;
  };
  std::optional<PendingWheel> wheel_;
  std::chrono::steady_clock::time_point wheel_sent_;
  int wheel_timer_fd_ = -1;  // the end of the frame the waiting notches go at
  bool installed_ = false;

  mutable std::mutex screen_mu_;
  ScreenConfig screen_;

  // Alpha of layered windows, for hit tests under the layer's lock.
  mutable std::mutex alpha_mu_;
  struct Alpha {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> values;
    uint8_t constant = 255;
  };
  std::map<uint64_t, Alpha> alpha_;

  std::atomic<bool> lost_{false};
  bool loss_reported_ = false;  // backend thread only
};

}  // namespace vq::win::x11
