// Internal to the X11 backend: what it keeps per window, and the layer's view
// of a window that decides how the X window looks.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/region.h"
#include "platform/window/window_icon.h"
#include "platform/window/x11/x11_desktop.h"

namespace vq::win::x11 {

struct X11Desktop::XWin {
  Hwnd hwnd;
  Window id = 0;
  Window x_parent = 0;  // root, or the parent's window for a child
  Window frame = 0;     // what the window manager stacks: its frame, or the window
  Kind kind = Kind::managed;
  bool layered = false;
  bool argb = false;
  bool click_through = false;
  Colormap colormap = 0;  // an ARGB window's own
  GC gc = nullptr;
  std::unique_ptr<Surface> surface;
  XIC xic = nullptr;
  Rect rect;  // as last told to or heard from the server
  bool mapped = false;
  bool iconic = false;
  bool above = false;
  bool maximized = false;  // as last told to or heard from the window manager
  // The window manager changed `maximized` and the layer has not followed
  // yet: the layer's old state is not asked for again meanwhile.
  bool following_wm = false;
  std::string title;
  std::string class_hint;                              // WM_CLASS as last published
  std::shared_ptr<const std::vector<IconImage>> icon;  // as last set
  std::optional<std::vector<Rect>> region;             // window coordinates, as last shaped
  std::vector<XRectangle> bounding;                    // a layered window's shape, as last set
  std::vector<XRectangle> input;
};

// What the layer says of a window. Read with the layer's public calls, which
// take only the layer's lock (never held while it calls a backend), so it may
// be read with the backend's lock held.
struct X11Desktop::LayerState {
  bool exists = false;
  bool visible = false;  // WS_VISIBLE on it and every ancestor
  bool own_visible = false;
  bool minimized = false;
  bool maximized = false;
  bool shown = false;  // on the screen (desktop_snapshot lists it)
  Rect screen_rect;
  Rect rect;  // screen for a top-level window, parent-relative for a child
  uint32_t style = 0;
  uint32_t ex_style = 0;
  Hwnd parent;        // of a child
  Hwnd owner;         // of a pop-up
  std::string title;  // UTF-8
  std::u16string class_name;
  std::u16string app_id;                    // window_app_id.h
  std::optional<std::vector<Rect>> region;  // window coordinates
  std::optional<Point> min_track;
  std::optional<Point> max_track;
  std::shared_ptr<const std::vector<IconImage>> icon;
};

X11Desktop::LayerState read_layer_state(Hwnd hwnd);
X11Desktop::Kind kind_of(const X11Desktop::LayerState& state);
// WM_CLASS: the program's name and the window's application identity, each
// ending in NUL.
std::string class_hint_of(const X11Desktop::LayerState& state);
// _NET_WM_STATE of a managed window as the layer sees it.
std::vector<Atom> wm_states_of(const Atoms& atoms, const X11Desktop::LayerState& state);
// _NET_WM_ICON from the window's images (x11_window_icon.cpp); removed for null.
void set_icon_property(Display* display, Window window, const std::vector<IconImage>* images);

}  // namespace vq::win::x11
