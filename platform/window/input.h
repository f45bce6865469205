// Focus, activation, mouse capture, key state, mouse tracking and the input
// method's caret spot.
//
// Focus, activation and capture are desktop-wide: one focus window, one
// active top-level window and one capture window at a time, whatever thread
// owns them. Changes send their messages to the windows concerned on their
// own threads: WM_KILLFOCUS carries the window getting the focus and
// WM_SETFOCUS the one losing it; WM_ACTIVATE carries the other window;
// WM_CAPTURECHANGED goes to the window losing the capture.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

namespace vq::win {

// Returns the window that had the focus; null removes the focus. Focusing a
// window of an inactive top-level window activates that one first. Fails
// (null) for a stale, hidden or disabled window.
Hwnd set_focus(Hwnd hwnd);
Hwnd get_focus();

// Top-level windows only (a child activates its top-level window).
Hwnd set_active_window(Hwnd hwnd);
Hwnd get_active_window();
bool set_foreground_window(Hwnd hwnd);
Hwnd get_foreground_window();

// While a window holds the capture every mouse message goes to it, as a
// client message, wherever the cursor is.
Hwnd set_capture(Hwnd hwnd);
bool release_capture();
Hwnd get_capture();

// As of the input message being handled: bit 15 (negative) while down, bit 0
// toggled (Caps Lock).
int16_t get_key_state(uint32_t vk);
// As of the latest injected input.
int16_t get_async_key_state(uint32_t vk);

struct TrackMouseEvent {
  uint32_t flags = 0;  // TME_HOVER, TME_LEAVE, TME_CANCEL
  Hwnd hwnd;
  uint32_t hover_time = 0;  // ms; HOVER_DEFAULT is 400
};
// Asks for one WM_MOUSEHOVER (the cursor rests in the client area for the
// hover time) and/or one WM_MOUSELEAVE (it leaves the client area); each is
// posted once and then tracking of that kind ends.
bool track_mouse_event(const TrackMouseEvent& request);

// Where the input method shows its composition (client coordinates).
bool set_ime_composition_spot(Hwnd hwnd, Point client);

}  // namespace vq::win
