// Windows: creation and destruction, the tree of parents and owners,
// placement, z-order, visibility and attributes.
//
// Handles may be used from any thread; a stale handle makes every call fail
// (false, 0 or null, with ERROR_INVALID_WINDOW_HANDLE). A window belongs to
// the thread that created it: its procedure runs there, and only that thread
// may destroy it. The whole window is client area: there is no frame, so
// window and client rectangles have the same size.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/window/region.h"
#include "platform/window/win_types.h"

namespace vq::win {

// Sends WM_NCCREATE (0 aborts), WM_CREATE (-1 aborts; the window is then
// destroyed), WM_SIZE and WM_MOVE, then shows the window when the style has
// WS_VISIBLE. `parent` is the parent of a WS_CHILD window, HWND_MESSAGE for a
// message-only window, and otherwise the owner (its top-level window owns the
// new pop-up). For a child `menu` is its id. Returns null on failure.
Hwnd create_window_ex(uint32_t ex_style, const char16_t* class_name, const char16_t* title, uint32_t style, int32_t x,
                      int32_t y, int32_t width, int32_t height, Hwnd parent, uintptr_t menu, void* param);
// Hides the window, destroys its owned windows first, drops the focus and
// capture it holds, then sends WM_DESTROY (the window, then its children)
// and WM_NCDESTROY (children first). False from another thread
// (ERROR_ACCESS_DENIED).
bool destroy_window(Hwnd hwnd);
// The default handling of every message (close, system commands, caption
// drags, cursors, activation, context menus).
LResult def_window_proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam);

bool is_window(Hwnd hwnd);
bool is_window_visible(Hwnd hwnd);  // WS_VISIBLE on it and every ancestor
bool is_window_enabled(Hwnd hwnd);
bool is_iconic(Hwnd hwnd);
bool is_zoomed(Hwnd hwnd);
// The display server's id of the window (an X11 window id), for handing to
// another program; 0 without one (no backend, the headless backend). A
// window not shown yet gets its server window (unmapped) at the first ask.
uint64_t native_window_id(Hwnd hwnd);
// Whether the display server knows a window of that id; without a server,
// whether the id is not 0.
bool native_window_exists(uint64_t id);
// Makes `hwnd` (top-level) transient for another program's window named by
// its server id: the desktop keeps it above that window. False when either
// is unknown (always, without a display server).
bool set_native_owner(Hwnd hwnd, uint64_t owner);
// The screen rectangle of another program's window; false when the server
// knows no such window (always, without a display server).
bool native_window_rect(uint64_t id, Rect* out);
// The server id of a shown, unowned top-level window of this process that
// another copy of the windowing layer made (a library carrying its own
// copy, which owns its windows by it): the active one when the window
// manager names it, else the first; 0 when there is none (always without a
// display server).
uint64_t native_process_window();

// GWL_USERDATA, GWL_STYLE, GWL_EXSTYLE and GWLP_ID; set returns the old value.
// Style changes take effect at once and send nothing.
intptr_t get_window_long_ptr(Hwnd hwnd, int32_t index);
intptr_t set_window_long_ptr(Hwnd hwnd, int32_t index, intptr_t value);

// The parent of a child window, the owner of a pop-up.
Hwnd get_parent(Hwnd hwnd);
// Makes a WS_CHILD window (with its children) a child of `new_parent`, in
// front of its new siblings, at the same position in the new parent's client
// coordinates; it draws again there. Returns the old parent; null (with the
// last error) for a stale window, a window that is not a child, or a new
// parent inside its own subtree. Any thread.
Hwnd set_parent(Hwnd child, Hwnd new_parent);
// GW_OWNER only.
Hwnd get_window(Hwnd hwnd, uint32_t command);

// SW_ commands; returns whether the window was visible before. Showing
// activates a top-level window unless the command says not to
// (SW_SHOWNOACTIVATE, SW_SHOWNA, SW_SHOWMINNOACTIVE).
bool show_window(Hwnd hwnd, int32_t command);
// Moves, sizes and restacks; sends WM_MOVE and WM_SIZE for what changed and
// activates a top-level window unless SWP_NOACTIVATE. A size change makes the
// whole window draw again unless SWP_NOREDRAW.
bool set_window_pos(Hwnd hwnd, Hwnd insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
bool move_window(Hwnd hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);

bool get_window_rect(Hwnd hwnd, Rect* screen);
// (0, 0, width, height); empty while minimised.
bool get_client_rect(Hwnd hwnd, Rect* client);
bool client_to_screen(Hwnd hwnd, Point* point);
bool screen_to_client(Hwnd hwnd, Point* point);
// Maps points from one window's client coordinates to another's (null is
// the screen); returns the offset packed as x in the low and y in the high word.
int32_t map_window_points(Hwnd from, Hwnd to, Point* points, uint32_t count);

// Returns whether the window was disabled before. Disabling drops the focus
// inside it; a disabled window gets no mouse or keyboard input.
bool enable_window(Hwnd hwnd, bool enable);
// A region in window coordinates clips drawing and mouse hits; nullopt
// removes it.
bool set_window_rgn(Hwnd hwnd, std::optional<Region> region, bool redraw);

bool set_window_text(Hwnd hwnd, const char16_t* text);
// Copies at most size - 1 characters and a terminating zero; returns the
// characters copied.
int32_t get_window_text(Hwnd hwnd, char16_t* buffer, int32_t size);

// The first top-level window (front to back, hidden ones included) of this
// process whose class and title match, ignoring case; null matches any.
Hwnd find_window(const char16_t* class_name, const char16_t* title);
// The deepest shown, enabled window under a screen point.
Hwnd window_from_point(Point screen);

}  // namespace vq::win
