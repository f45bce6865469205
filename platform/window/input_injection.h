// Raw input entering the layer: a backend (or a test, through the headless
// desktop) reports what the user did; the layer routes it to the window under
// the cursor (or holding the capture) or with the focus, and queues it on
// that window's thread. Any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/window/win_types.h"

namespace vq::win {

enum class MouseButton { left, right, middle };

void inject_mouse_move(Point screen);
void inject_mouse_button(MouseButton button, bool down, Point screen);
// `delta` in wheel units (120 per notch, positive away from the user).
void inject_mouse_wheel(Point screen, int32_t delta);
// Key press or release by virtual key; goes to the focus window, or as a
// system key to the active window when nothing has the focus.
void inject_key(uint32_t vk, bool down);
// The same with the characters the key types on the display's own keyboard
// layout (maybe none): translate_message queues these for the key instead of
// the US layout's.
void inject_key(uint32_t vk, bool down, std::u16string_view typed);
// The modifier keys the display system says are held now (X's state bits on
// each key and button event and after a focus change). A modifier whose
// release the layer never got (a window manager kept it with the key it
// took, as with Alt+F4) goes up as a key release to the focus window would;
// one held whose press the layer never got counts as held, without a
// message. `except_vk` (VK_SHIFT, VK_CONTROL or VK_MENU) is left alone: the
// key of the event being reported, whose state is the one before it.
struct ModifierKeys {
  bool shift = false;
  bool control = false;
  bool alt = false;
};
void inject_modifier_keys(ModifierKeys held, uint32_t except_vk = 0);
// Typed text: one WM_CHAR per UTF-16 unit to the focus window.
void inject_text(std::u16string_view text);
// The display system destroyed the native window of top-level `hwnd`: the
// window is hidden and gets WM_NATIVEDESTROYED (message_ids.h).
void inject_native_window_destroyed(Hwnd hwnd);
// The display system ended a move or size loop it ran for `hwnd` (see
// Backend::begin_size_move): the left button is up again and the window gets
// WM_EXITSIZEMOVE.
void inject_size_move_end(Hwnd hwnd);

}  // namespace vq::win
