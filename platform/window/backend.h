// The seam between the windowing layer and a display system.
//
// The layer keeps the whole window model itself (handles, tree, z-order,
// geometry, focus, capture, message queues, input routing); a backend shows
// it and feeds it input. The headless backend keeps pixels in memory and
// composites them; the X11 backend mirrors each window as an X window, pushes
// frames with XPutImage/XShm, and turns X events into the inject_* calls of
// input_injection.h from its connection's file descriptor.
//
// Calls come from any thread, never with the layer's lock held, except
// `is_transparent_at`, which must answer from the backend's own state without
// calling back into the layer. A backend guards its own state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/cursors.h"
#include "platform/window/win_types.h"

namespace vq::win {

struct MonitorConfig {
  Rect bounds;  // virtual-screen coordinates
  Rect work;    // the part not covered by task bars
};

struct ScreenConfig {
  std::vector<MonitorConfig> monitors;  // the first is the primary
  int32_t dpi = 96;                     // one value for every monitor
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual ScreenConfig screen() const = 0;

  // Window life and shape: the backend reads what it needs back from the
  // layer (get_window_rect, is_window_visible, the desktop snapshot).
  virtual void on_window_created(Hwnd hwnd) = 0;
  virtual void on_window_destroyed(Hwnd hwnd) = 0;
  virtual void on_window_changed(Hwnd hwnd) = 0;

  // Pixels. `present` copies `area` (client coordinates, already clipped to
  // the window) of the frame to the same place of the window; a layered
  // update replaces the window's whole image, blended with `constant_alpha`.
  virtual void present(Hwnd hwnd, const FrameView& frame, const Rect& area) = 0;
  virtual void update_layered(Hwnd hwnd, const FrameView& frame, uint8_t constant_alpha) = 0;
  // Whether a layered window lets the mouse through at a client point (its
  // pixel there has alpha 0, or it has no image yet). Called with the layer's
  // lock held.
  virtual bool is_transparent_at(Hwnd hwnd, Point client) const = 0;

  virtual void show_cursor(Cursor cursor) = 0;
  virtual std::optional<std::u16string> clipboard_text() = 0;
  virtual bool set_clipboard_text(std::u16string_view text) = 0;
  // The selection a middle click pastes (X's PRIMARY): the text selected
  // last in any program. clear_primary_text gives it up while this
  // program still holds it.
  virtual std::optional<std::u16string> primary_text() = 0;
  virtual bool set_primary_text(std::u16string_view text) = 0;
  virtual void clear_primary_text() = 0;
  // Where the input method should show its candidate window.
  virtual void set_ime_spot(Hwnd hwnd, Point client) = 0;

  // Descriptors the installing thread's message wait also polls; when one is
  // readable the layer calls on_event_fd_ready on that thread.
  virtual std::vector<int> event_fds() const { return {}; }
  virtual void on_event_fd_ready(int /*fd*/) {}
  // Called on the installing thread right before its message wait sleeps: a
  // backend sends what it has buffered and handles events it has already read
  // off its descriptors (they would not make a descriptor readable again).
  virtual void prepare_to_wait() {}

  // The default SC_MOVE / SC_SIZE of a top-level window: true when the display
  // system runs the drag itself (`hit` is HTCAPTION or a border code, `cursor`
  // where it started). The backend then reports the new rectangles with
  // set_window_pos and ends the loop with inject_size_move_end.
  virtual bool begin_size_move(Hwnd /*hwnd*/, int32_t /*hit*/, Point /*cursor*/) { return false; }
  // The display server's id of a window (an X11 window id), 0 when the
  // backend has none; and whether the server knows a window of that id,
  // which another program may have named. Without a server every non-zero
  // id counts. UI thread.
  virtual uint64_t native_window_id(Hwnd /*hwnd*/) { return 0; }
  virtual bool native_window_exists(uint64_t id) { return id != 0; }
  // Makes a top-level window transient for another program's window (its
  // server id); and that window's rectangle on the screen. Without a server
  // there is no such window: both answer false. UI thread.
  virtual bool set_native_owner(Hwnd /*hwnd*/, uint64_t /*owner*/) { return false; }
  virtual bool native_window_rect(uint64_t /*id*/, Rect* /*out*/) { return false; }
  // window.h's native_process_window. UI thread.
  virtual uint64_t native_process_window() { return 0; }
};

}  // namespace vq::win
