// Creating X windows and the properties that tell the window manager and the
// compositor what each one is.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "platform/text/utf.h"
#include "platform/window/desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_app_id.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "platform/window/x11/x11_window_record.h"

namespace vq::win::x11 {

using text::from_utf8;
using text::to_utf8;
namespace {

constexpr long kEventsTopLevel = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | FocusChangeMask | PropertyChangeMask |
                                 EnterWindowMask | LeaveWindowMask;

void set_atoms(Display* d, Window w, Atom property, const std::vector<Atom>& values) {
  XChangeProperty(d, w, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
}

void set_utf8(Display* d, Window w, Atom property, Atom utf8, const std::string& text) {
  XChangeProperty(d, w, property, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
}

bool in_task_bar(const X11Desktop::LayerState& s) {
  return (s.ex_style & WS_EX_APPWINDOW) || (!s.owner && !(s.ex_style & WS_EX_TOOLWINDOW));
}

std::vector<XRectangle> to_x(const std::vector<Rect>& rects) {
  std::vector<XRectangle> out;
  out.reserve(rects.size());
  for (const Rect& r : rects) {
    out.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                             static_cast<unsigned short>(r.width()), static_cast<unsigned short>(r.height())});
  }
  return out;
}

bool same(const std::vector<XRectangle>& a, const std::vector<XRectangle>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(XRectangle)) == 0);
}

// What kind of pop-up a tool window is, for compositors.
Atom popup_type(const Atoms& at, const X11Desktop::LayerState& s) {
  if (s.class_name == u"tooltips_class32")
    return at.type_tooltip;
  if (s.ex_style & WS_EX_TOPMOST)
    return at.type_popup_menu;
  if ((s.style & WS_DISABLED) || ((s.ex_style & WS_EX_LAYERED) && (s.ex_style & WS_EX_TRANSPARENT)))
    return at.type_utility;  // a shadow: no type says "shadow"
  return at.type_combo;
}

}  // namespace

X11Desktop::LayerState read_layer_state(Hwnd hwnd) {
  X11Desktop::LayerState s;
  if (!get_window_rect(hwnd, &s.screen_rect))
    return s;
  s.exists = true;
  s.style = static_cast<uint32_t>(get_window_long_ptr(hwnd, GWL_STYLE));
  s.ex_style = static_cast<uint32_t>(get_window_long_ptr(hwnd, GWL_EXSTYLE));
  s.visible = is_window_visible(hwnd);
  s.own_visible = (s.style & WS_VISIBLE) != 0;
  s.minimized = is_iconic(hwnd);
  s.maximized = is_zoomed(hwnd);
  s.rect = s.screen_rect;
  if (s.style & WS_CHILD) {
    s.parent = get_parent(hwnd);
    Rect p;
    if (get_window_rect(s.parent, &p))
      s.rect = offset(s.screen_rect, -p.left, -p.top);
  } else {
    s.owner = get_window(hwnd, GW_OWNER);
  }
  for (const WindowView& v : desktop_snapshot()) {
    if (v.hwnd != hwnd)
      continue;
    s.shown = true;
    if (v.region)
      s.region = v.region->offset(-v.screen_rect.left, -v.screen_rect.top).rects();
  }
  char16_t buffer[512];
  const int32_t n = get_window_text(hwnd, buffer, 512);
  s.title = to_utf8(std::u16string_view(buffer, static_cast<size_t>(n)));
  const int32_t c = get_class_name(hwnd, buffer, 512);
  s.class_name.assign(buffer, static_cast<size_t>(c));
  s.app_id = window_app_id(hwnd);
  s.icon = get_window_icon(hwnd);
  return s;
}

std::vector<Atom> wm_states_of(const Atoms& at, const X11Desktop::LayerState& s) {
  std::vector<Atom> states;
  if (!in_task_bar(s)) {
    states.push_back(at.state_skip_taskbar);
    states.push_back(at.state_skip_pager);
  }
  if (s.ex_style & WS_EX_TOPMOST)
    states.push_back(at.state_above);
  if (s.maximized) {
    states.push_back(at.state_maximized_vert);
    states.push_back(at.state_maximized_horz);
  }
  return states;
}

X11Desktop::Kind kind_of(const X11Desktop::LayerState& s) {
  if (s.style & WS_CHILD)
    return X11Desktop::Kind::child;
  if ((s.style & WS_POPUP) && (s.ex_style & WS_EX_TOOLWINDOW))
    return X11Desktop::Kind::popup;
  return X11Desktop::Kind::managed;
}

std::string class_hint_of(const X11Desktop::LayerState& s) {
  const std::string name = program_invocation_short_name;
  return name + '\0' + to_utf8(s.app_id.empty() ? std::u16string(kDefaultWindowAppId) : s.app_id) + '\0';
}

void X11Desktop::create_x_window(XWin& w, const LayerState& state, Window parent) {
  Display* d = connection_->display();
  const int screen = connection_->screen();
  w.kind = kind_of(state);
  w.layered = (state.ex_style & WS_EX_LAYERED) != 0;
  w.click_through = w.layered && (state.ex_style & WS_EX_TRANSPARENT);
  Visual* visual = DefaultVisual(d, screen);
  int depth = DefaultDepth(d, screen);
  XSetWindowAttributes a{};
  unsigned long mask = CWEventMask | CWBorderPixel | CWBitGravity;
  a.event_mask = w.kind == Kind::child ? ExposureMask : kEventsTopLevel;
  a.border_pixel = 0;
  a.bit_gravity = NorthWestGravity;
  XVisualInfo argb{};
  if (w.layered && w.kind != Kind::child && connection_->compositing() &&
      XMatchVisualInfo(d, screen, 32, TrueColor, &argb)) {
    w.argb = true;
    visual = argb.visual;
    depth = 32;
    w.colormap = XCreateColormap(d, connection_->root(), visual, AllocNone);
    a.colormap = w.colormap;
    a.background_pixel = 0;
    mask |= CWColormap | CWBackPixel;
  } else if (!w.layered) {
    a.background_pixel = WhitePixel(d, screen);
    mask |= CWBackPixel;
  }
  if (w.kind == Kind::popup) {
    a.override_redirect = True;
    mask |= CWOverrideRedirect;
  }
  if (shown_cursor_ != 0 && w.kind != Kind::child) {
    a.cursor = shown_cursor_;
    mask |= CWCursor;
  }
  const Rect r = state.rect;
  w.id = XCreateWindow(d, parent, r.left, r.top, static_cast<unsigned>(std::max(r.width(), 1)),
                       static_cast<unsigned>(std::max(r.height(), 1)), 0, depth, InputOutput, visual, mask, &a);
  w.rect = r;
  w.x_parent = parent;
  w.frame = w.id;
  w.gc = XCreateGC(d, w.id, 0, nullptr);
  w.surface = std::make_unique<Surface>(*connection_, visual, depth);
  by_x_[w.id] = w.hwnd.value;
  // A layered window without a compositor shows nothing until its first image.
  if (w.layered && !w.argb)
    XShapeCombineRectangles(d, w.id, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  if (w.click_through && connection_->has_input_shape())
    XShapeCombineRectangles(d, w.id, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  if (w.kind == Kind::managed) {
    set_managed_properties(w, state);
    w.xic = ime_->create_context(w.id);
  } else if (w.kind == Kind::popup) {
    set_atoms(d, w.id, connection_->atoms().net_wm_window_type, {popup_type(connection_->atoms(), state)});
  }
}

void X11Desktop::set_managed_properties(XWin& w, const LayerState& state) {
  Display* d = connection_->display();
  const Atoms& at = connection_->atoms();
  w.title = state.title;
  set_utf8(d, w.id, XA_WM_NAME, at.utf8_string, state.title);
  set_utf8(d, w.id, at.net_wm_name, at.utf8_string, state.title);
  w.icon = state.icon;
  set_icon_property(d, w.id, w.icon.get());
  w.class_hint = class_hint_of(state);
  XChangeProperty(d, w.id, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(w.class_hint.data()), static_cast<int>(w.class_hint.size()));
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    XChangeProperty(d, w.id, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
  const long pid = static_cast<long>(getpid());
  XChangeProperty(d, w.id, at.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom protocols[] = {at.wm_delete_window, at.net_wm_ping};
  XSetWMProtocols(d, w.id, protocols, 2);
  // No decorations: the program draws its own caption and borders.
  const long motif[5] = {2, 0, 0, 0, 0};
  XChangeProperty(d, w.id, at.motif_wm_hints, at.motif_wm_hints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  set_atoms(d, w.id, at.net_wm_window_type, {state.owner ? at.type_dialog : at.type_normal});
  if (XWin* owner = find(state.owner)) {
    ensure_window(*owner, read_layer_state(state.owner));
    if (owner->id != 0)
      XSetTransientForHint(d, w.id, owner->id);
  }
  w.above = (state.ex_style & WS_EX_TOPMOST) != 0;
  w.maximized = state.maximized;
  set_atoms(d, w.id, at.net_wm_state, wm_states_of(at, state));
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(d, w.id, &hints);
}

void X11Desktop::set_size_hints(XWin& w, const LayerState& state) {
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = state.rect.left;
  hints.y = state.rect.top;
  hints.width = std::max(state.rect.width(), 1);
  hints.height = std::max(state.rect.height(), 1);
  if (state.min_track && state.min_track->x > 0 && state.min_track->y > 0) {
    hints.flags |= PMinSize;
    hints.min_width = state.min_track->x;
    hints.min_height = state.min_track->y;
  }
  if (state.max_track && state.max_track->x > 0 && state.max_track->y > 0) {
    hints.flags |= PMaxSize;
    hints.max_width = state.max_track->x;
    hints.max_height = state.max_track->y;
  }
  XSetWMNormalHints(connection_->display(), w.id, &hints);
}

// A window region (rounded corners) becomes the X window's shape.
void X11Desktop::apply_region(XWin& w, const LayerState& state) {
  if (w.layered || !state.shown || state.region == w.region)
    return;
  Display* d = connection_->display();
  if (state.region) {
    std::vector<XRectangle> rects = to_x(*state.region);
    XShapeCombineRectangles(d, w.id, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                            Unsorted);
  } else {
    XShapeCombineMask(d, w.id, ShapeBounding, 0, 0, None, ShapeSet);
  }
  w.region = state.region;
}

// Without a compositor nothing blends: the shape is the pixels that are
// (nearly) opaque, so a shadow's translucent ring is left out instead of
// covering what lies below in solid grey. The input shape is every pixel
// that is not fully transparent (the layer routes the rest on).
void X11Desktop::shape_layered(XWin& w, const FrameView& frame) {
  constexpr uint8_t kShownAlpha = 0xF0;
  Display* d = connection_->display();
  if (!w.argb) {
    std::vector<XRectangle> bounding = alpha_rectangles(frame, kShownAlpha);
    if (!same(bounding, w.bounding)) {
      XShapeCombineRectangles(d, w.id, ShapeBounding, 0, 0, bounding.data(), static_cast<int>(bounding.size()),
                              ShapeSet, YXBanded);
      w.bounding = std::move(bounding);
    }
  }
  if (w.click_through || !connection_->has_input_shape())
    return;
  std::vector<XRectangle> input = alpha_rectangles(frame, 1);
  if (!same(input, w.input)) {
    XShapeCombineRectangles(d, w.id, ShapeInput, 0, 0, input.data(), static_cast<int>(input.size()), ShapeSet,
                            YXBanded);
    w.input = std::move(input);
  }
}

}  // namespace vq::win::x11
