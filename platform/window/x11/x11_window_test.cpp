#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/window/hit_test_codes.h"
#include "platform/window/screen.h"
#include "platform/window/window_app_id.h"
#include "platform/window/x11/x11_test_fixture.h"

namespace vq::win::x11::testing {
namespace {

using X11WindowTest = X11Test;

bool has(const std::vector<long>& values, Atom a) {
  return std::find(values.begin(), values.end(), static_cast<long>(a)) != values.end();
}

TEST_F(X11WindowTest, EachKindOfWindowTellsTheWindowManagerWhatItIs) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 500, 400});
  struct Case {
    const char* name;
    uint32_t style;
    uint32_t ex_style;
    bool owned;
    bool override_redirect;
    const char* type;
    bool in_task_bar;
    bool above;
  };
  const Case cases[] = {
      {"owned dialog", WS_POPUP, 0, true, false, "_NET_WM_WINDOW_TYPE_DIALOG", false, false},
      {"tool window beside the main one", WS_OVERLAPPED, WS_EX_TOOLWINDOW, false, false, "_NET_WM_WINDOW_TYPE_NORMAL",
       false, false},
      {"owned window asking for the task bar", WS_POPUP, WS_EX_APPWINDOW, true, false, "_NET_WM_WINDOW_TYPE_DIALOG",
       true, false},
      {"topmost main window", WS_POPUP, WS_EX_TOPMOST, false, false, "_NET_WM_WINDOW_TYPE_NORMAL", true, true},
      {"menu", WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, true, true, "_NET_WM_WINDOW_TYPE_POPUP_MENU",
       false, false},
      {"drop-down of a combo", WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW, true, true, "_NET_WM_WINDOW_TYPE_COMBO",
       false, false},
      {"shadow", WS_POPUP | WS_DISABLED, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, true, true,
       "_NET_WM_WINDOW_TYPE_UTILITY", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd h = make(c.style, c.ex_style, {150, 150, 300, 250}, c.owned ? main : Hwnd{});
    show_window(h, SW_SHOWNOACTIVATE);
    pump();
    const Window w = xid(h);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(attributes(w).override_redirect != 0, c.override_redirect);
    EXPECT_EQ(attributes(w).map_state, IsViewable);
    EXPECT_EQ(property(w, "_NET_WM_WINDOW_TYPE"), std::vector<long>{static_cast<long>(atom(c.type))});
    if (!c.override_redirect) {
      const std::vector<long> motif = property(w, "_MOTIF_WM_HINTS");
      ASSERT_GE(motif.size(), 3u);
      EXPECT_EQ(motif[0] & 2, 2) << "decorations are specified";
      EXPECT_EQ(motif[2], 0) << "and there are none";
      const std::vector<long> state = property(w, "_NET_WM_STATE");
      EXPECT_EQ(!has(state, atom("_NET_WM_STATE_SKIP_TASKBAR")), c.in_task_bar);
      EXPECT_EQ(has(state, atom("_NET_WM_STATE_ABOVE")), c.above);
      Window transient = 0;
      XGetTransientForHint(peer_, w, &transient);
      EXPECT_EQ(transient, c.owned ? xid(main) : 0u);
      EXPECT_TRUE(has(property(w, "WM_PROTOCOLS"), atom("WM_DELETE_WINDOW")));
    }
    destroy_window(h);
  }
}

TEST_F(X11WindowTest, EachWindowCarriesItsApplicationIdentityInWmClass) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 500, 400});
  const Hwnd other = make(WS_POPUP | WS_VISIBLE, 0, {120, 120, 300, 200});
  pump();
  auto class_of = [&](Hwnd h) {
    XClassHint hint{};
    std::string res_class;
    if (XGetClassHint(peer_, xid(h), &hint)) {
      res_class = hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    return res_class;
  };
  EXPECT_EQ(class_of(main), "Vaultiq") << "the product's class by default";
  ASSERT_TRUE(set_window_app_id(main, u"Zel_NuvLoginServerAppModuleID_Dezud"));
  pump();
  EXPECT_EQ(class_of(main), "Zel_NuvLoginServerAppModuleID_Dezud");
  EXPECT_EQ(class_of(other), "Vaultiq") << "one window's identity leaves the others alone";
  ASSERT_TRUE(set_window_app_id(main, u""));
  pump();
  EXPECT_EQ(class_of(main), "Vaultiq");
  destroy_window(other);
  EXPECT_FALSE(set_window_app_id(other, u"X")) << "a stale window";
  destroy_window(main);
}

TEST_F(X11WindowTest, ClickThroughWindowsTakeNoInputAndChildrenAreSubWindows) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 500, 400});
  const Hwnd shadow =
      make(WS_POPUP | WS_DISABLED, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, {90, 90, 510, 410}, main);
  show_window(shadow, SW_SHOWNOACTIVATE);
  const Hwnd child = create_window_ex(0, kTestClass, u"", WS_CHILD | WS_VISIBLE, 20, 30, 100, 50, main, 0, nullptr);
  pump();
  int count = 0;
  int ordering = 0;
  XRectangle* input = XShapeGetRectangles(peer_, xid(shadow), ShapeInput, &count, &ordering);
  EXPECT_EQ(count, 0) << "an empty input shape";
  if (input)
    XFree(input);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  XQueryTree(peer_, xid(child), &root, &parent, &children, &n);
  if (children)
    XFree(children);
  EXPECT_EQ(parent, xid(main));
  const XWindowAttributes a = attributes(xid(child));
  EXPECT_EQ(a.x, 20);
  EXPECT_EQ(a.y, 30);
  EXPECT_EQ(a.width, 100);
}

TEST_F(X11WindowTest, GeometryVisibilityAndRegionFollowTheLayer) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  move_window(w, 50, 60, 320, 240, true);
  pump();
  XWindowAttributes a = attributes(xid(w));
  EXPECT_EQ((Rect{a.x, a.y, a.x + a.width, a.y + a.height}), (Rect{50, 60, 370, 300}));
  set_window_rgn(w, Region::round_rect(Rect{0, 0, 320, 240}, 20, 20), true);
  pump();
  int count = 0;
  int ordering = 0;
  XRectangle* shape = XShapeGetRectangles(peer_, xid(w), ShapeBounding, &count, &ordering);
  EXPECT_GT(count, 1) << "rounded corners shape the window";
  if (shape)
    XFree(shape);
  show_window(w, SW_HIDE);
  pump();
  EXPECT_EQ(attributes(xid(w)).map_state, IsUnmapped);
  show_window(w, SW_SHOW);
  pump();
  EXPECT_EQ(attributes(xid(w)).map_state, IsViewable);
  show_window(w, SW_MINIMIZE);
  pump();
  EXPECT_EQ(attributes(xid(w)).map_state, IsUnmapped) << "minimised without a window manager to keep an icon";
  show_window(w, SW_RESTORE);
  pump();
  EXPECT_EQ(attributes(xid(w)).map_state, IsViewable);
}

TEST_F(X11WindowTest, AWindowsServerIdIsKnownToTheServerWhileItLives) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  const uint64_t id = native_window_id(w);
  EXPECT_EQ(id, xid(w));
  EXPECT_TRUE(native_window_exists(id));
  destroy_window(w);
  pump();
  XSync(peer_, False);
  EXPECT_FALSE(native_window_exists(id)) << "gone with its window";
  EXPECT_FALSE(native_window_exists(0));
  EXPECT_EQ(native_window_id(w), 0u);
}

TEST_F(X11WindowTest, AHiddenWindowsIdNamesAnUnmappedServerWindow) {
  const Hwnd w = make(WS_POPUP, 0, {100, 100, 400, 300});
  pump();
  const uint64_t id = native_window_id(w);
  ASSERT_NE(id, 0u) << "another program may draw into it before it is shown";
  XSync(peer_, False);
  EXPECT_TRUE(native_window_exists(id));
  EXPECT_EQ(attributes(id).map_state, IsUnmapped);
  show_window(w, SW_SHOWNORMAL);
  pump();
  EXPECT_EQ(native_window_id(w), id) << "shown, it keeps its server window";
  EXPECT_EQ(attributes(id).map_state, IsViewable);
  destroy_window(w);
  pump();
}

TEST_F(X11WindowTest, AWindowOfAnotherProgramCanOwnOneOfOurs) {
  const Window foreign = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 50, 60, 300, 200, 0, 0, 0);
  XMapWindow(peer_, foreign);
  XSync(peer_, False);
  Rect r;
  ASSERT_TRUE(native_window_rect(foreign, &r));
  EXPECT_EQ(r, (Rect{50, 60, 350, 260}));
  EXPECT_FALSE(native_window_rect(0, &r));

  const Hwnd w = make(WS_POPUP, 0, {100, 100, 400, 300});
  pump();
  ASSERT_TRUE(set_native_owner(w, foreign));
  XSync(peer_, False);
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(peer_, xid(w), &owner));
  EXPECT_EQ(owner, foreign);
  EXPECT_FALSE(set_native_owner(w, 0));
  XDestroyWindow(peer_, foreign);
  XSync(peer_, False);
  EXPECT_FALSE(native_window_rect(foreign, &r)) << "gone";
  EXPECT_FALSE(set_native_owner(w, foreign));
  destroy_window(w);
  pump();
}

// Another copy of the windowing layer in this process (the update
// library's) finds the program's window to be owned by: a shown, unowned
// window of this process that it did not make.
TEST_F(X11WindowTest, TheProcessWindowOfAnotherLayerIsFound) {
  const Hwnd ours = make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 110, 110});
  pump();
  EXPECT_EQ(native_process_window(), 0u) << "a window of this layer is not the other one";
  const Window root = DefaultRootWindow(peer_);
  const auto window_of = [&](long pid, bool map) {
    const Window w = XCreateSimpleWindow(peer_, root, 200, 10, 100, 100, 0, 0, 0);
    XChangeProperty(peer_, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (map)
      XMapWindow(peer_, w);
    XSync(peer_, False);
    return w;
  };
  window_of(static_cast<long>(getpid()) + 1, true);  // another program's
  window_of(static_cast<long>(getpid()), false);     // not shown
  EXPECT_EQ(native_process_window(), 0u);
  const Window program = window_of(static_cast<long>(getpid()), true);
  EXPECT_EQ(native_process_window(), program);
  (void)ours;
}

TEST_F(X11WindowTest, SizeLimitsComeFromTheMinMaxMessage) {
  script_->on(WM_GETMINMAXINFO, [](Hwnd, WParam, LParam l) -> std::optional<LResult> {
    auto* mmi = reinterpret_cast<MinMaxInfo*>(l);
    mmi->min_track_size = Point{200, 150};
    mmi->max_track_size = Point{800, 600};
    return 0;
  });
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(peer_, xid(w), &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 200);
  EXPECT_EQ(hints.min_height, 150);
  EXPECT_TRUE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.max_width, 800);
  EXPECT_EQ(hints.max_height, 600);
}

TEST_F(X11WindowTest, TheWindowManagersCloseRequestBecomesScClose) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid(w);
  e.xclient.message_type = atom("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  XSendEvent(peer_, xid(w), False, NoEventMask, &e);
  XSync(peer_, False);
  pump();
  const auto log = script_->only({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}, w);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].message, WM_SYSCOMMAND);
  EXPECT_EQ(log[0].wparam, SC_CLOSE);
  EXPECT_EQ(log[1].message, WM_CLOSE);
  EXPECT_EQ(log[2].message, WM_DESTROY);
  EXPECT_FALSE(is_window(w));
}

// Without a window manager nobody else keeps the state: the window says
// it is maximised itself. A double click on the caption maximises a window
// that may be maximised, and restores it.
TEST_F(X11WindowTest, ADoubleClickOnTheCaptionMaximisesAndTheStateIsPublished) {
  script_->on(WM_NCHITTEST, [](Hwnd, WParam, LParam) -> std::optional<LResult> { return HTCAPTION; });
  const Hwnd w = make(WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX, 0, {100, 100, 400, 300});
  pump();
  const auto maximised = [&] {
    const std::vector<long> state = property(xid(w), "_NET_WM_STATE");
    return has(state, atom("_NET_WM_STATE_MAXIMIZED_VERT")) && has(state, atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  };
  const auto double_click = [&] {
    input_->move({150, 110});
    for (int i = 0; i < 2; ++i) {
      input_->button(MouseButton::left, true);
      pump();
      input_->button(MouseButton::left, false);
      pump();
    }
  };
  EXPECT_FALSE(maximised());
  double_click();
  EXPECT_TRUE(is_zoomed(w));
  EXPECT_TRUE(maximised());
  EXPECT_TRUE(has(property(xid(w), "_NET_WM_STATE"), atom("_NET_WM_STATE_SKIP_TASKBAR")) == false)
      << "the other states stay as they were";
  double_click();
  EXPECT_FALSE(is_zoomed(w));
  EXPECT_FALSE(maximised());
  show_window(w, SW_MAXIMIZE);
  pump();
  EXPECT_TRUE(maximised()) << "however the layer maximises it";
}

TEST_F(X11WindowTest, PopUpsAreStackedInTheLayersOrder) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {0, 0, 600, 500});
  const uint32_t popup_ex = WS_EX_LAYERED | WS_EX_TOOLWINDOW;
  const Hwnd a = make(WS_POPUP, popup_ex, {50, 50, 200, 200}, main);
  const Hwnd b = make(WS_POPUP, popup_ex, {100, 100, 250, 250}, main);
  show_window(a, SW_SHOWNOACTIVATE);
  show_window(b, SW_SHOWNOACTIVATE);
  pump();
  auto stacking = [&] {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    XQueryTree(peer_, DefaultRootWindow(peer_), &root, &parent, &children, &n);
    std::vector<Window> ours;
    for (unsigned i = 0; i < n; ++i) {
      if (children[i] == xid(main) || children[i] == xid(a) || children[i] == xid(b))
        ours.push_back(children[i]);
    }
    if (children)
      XFree(children);
    return ours;  // bottom first
  };
  EXPECT_EQ(stacking(), (std::vector<Window>{xid(main), xid(a), xid(b)}));
  set_window_pos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  pump();
  EXPECT_EQ(stacking(), (std::vector<Window>{xid(main), xid(b), xid(a)}));
}

// A peer that plays the window manager: maps what we map, and gets the
// requests programs send to the root window.
class X11WindowManagerTest : public X11Test {
 protected:
  void prepare_server(Display* peer) override {
    const Window root = DefaultRootWindow(peer);
    wm_ = XCreateSimpleWindow(peer, root, 0, 0, 1, 1, 0, 0, 0);
    for (Window w : {root, wm_}) {
      XChangeProperty(peer, w, XInternAtom(peer, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&wm_), 1);
    }
    Atom supported[] = {XInternAtom(peer, "_NET_WM_MOVERESIZE", False), XInternAtom(peer, "_NET_ACTIVE_WINDOW", False)};
    XChangeProperty(peer, root, XInternAtom(peer, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported), 2);
    XSelectInput(peer, root, SubstructureRedirectMask | SubstructureNotifyMask);
  }
  // Serves map requests and collects client messages until none are queued.
  std::vector<XClientMessageEvent> serve() {
    std::vector<XClientMessageEvent> messages;
    XSync(peer_, False);
    while (XPending(peer_)) {
      XEvent e;
      XNextEvent(peer_, &e);
      if (e.type == MapRequest)
        XMapWindow(peer_, e.xmaprequest.window);
      if (e.type == ConfigureRequest) {
        XWindowChanges c{e.xconfigurerequest.x,
                         e.xconfigurerequest.y,
                         e.xconfigurerequest.width,
                         e.xconfigurerequest.height,
                         0,
                         0,
                         0};
        XConfigureWindow(peer_, e.xconfigurerequest.window,
                         e.xconfigurerequest.value_mask & (CWX | CWY | CWWidth | CWHeight), &c);
      }
      if (e.type == ClientMessage)
        messages.push_back(e.xclient);
    }
    XSync(peer_, False);
    return messages;
  }
  Window wm_ = 0;
};

TEST_F(X11WindowManagerTest, CaptionDragsAreTheWindowManagersAndItsMovesReachTheLayer) {
  script_->on(WM_NCHITTEST, [](Hwnd, WParam, LParam) -> std::optional<LResult> { return HTCAPTION; });
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  serve();
  pump();
  ASSERT_EQ(attributes(xid(w)).map_state, IsViewable);
  input_->move({150, 110});
  input_->button(MouseButton::left, true);
  pump();
  std::vector<XClientMessageEvent> messages = serve();
  const Atom moveresize = atom("_NET_WM_MOVERESIZE");
  auto it = std::find_if(messages.begin(), messages.end(),
                         [&](const XClientMessageEvent& m) { return m.message_type == moveresize; });
  ASSERT_NE(it, messages.end());
  EXPECT_EQ(it->window, xid(w));
  EXPECT_EQ(it->data.l[0], 150);
  EXPECT_EQ(it->data.l[1], 110);
  EXPECT_EQ(it->data.l[2], 8) << "a move";
  EXPECT_EQ(script_->ids({WM_ENTERSIZEMOVE}, w).size(), 1u);
  // The window manager takes the pointer, moves the window with it and lets
  // go at the release; the layer follows.
  ASSERT_EQ(XGrabPointer(peer_, DefaultRootWindow(peer_), False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime),
            GrabSuccess);
  XSync(peer_, False);
  input_->move({270, 190});
  XMoveWindow(peer_, xid(w), 220, 180);
  XSync(peer_, False);
  input_->button(MouseButton::left, false);
  XUngrabPointer(peer_, CurrentTime);
  XSync(peer_, False);
  pump();
  Rect r;
  get_window_rect(w, &r);
  EXPECT_EQ(r, (Rect{220, 180, 520, 380}));
  EXPECT_EQ(script_->ids({WM_EXITSIZEMOVE}, w).size(), 1u);
  EXPECT_EQ(get_key_state(VK_LBUTTON) & 0x8000, 0) << "the release went to the window manager";
}

// With a window manager the window asks it to change the state, and
// follows when the window manager maximises or restores it by itself. A
// double click on the caption maximises although the first press handed
// the pointer to the window manager for a move.
TEST_F(X11WindowManagerTest, TheMaximisedStateIsAskedForAndFollowed) {
  script_->on(WM_NCHITTEST, [](Hwnd, WParam, LParam) -> std::optional<LResult> { return HTCAPTION; });
  const Hwnd w = make(WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX, 0, {100, 100, 400, 300});
  pump();
  serve();
  pump();
  const Atom state = atom("_NET_WM_STATE");
  const auto requests = [&] {
    std::vector<long> seen;  // action per request naming both maximised atoms
    for (const XClientMessageEvent& m : serve()) {
      if (m.message_type == state && m.window == xid(w) &&
          m.data.l[1] == static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")) &&
          m.data.l[2] == static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")))
        seen.push_back(m.data.l[0]);
    }
    return seen;
  };
  show_window(w, SW_MAXIMIZE);
  pump();
  EXPECT_EQ(requests(), std::vector<long>{1});
  show_window(w, SW_RESTORE);
  pump();
  EXPECT_EQ(requests(), std::vector<long>{0});
  // The window manager maximises it (its own key) and says so.
  const Atom both[] = {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
  XChangeProperty(peer_, xid(w), state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(both), 2);
  XSync(peer_, False);
  pump();
  EXPECT_TRUE(is_zoomed(w));
  EXPECT_EQ(requests(), std::vector<long>{}) << "nothing asked back";
  XChangeProperty(peer_, xid(w), state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
  XSync(peer_, False);
  pump();
  EXPECT_FALSE(is_zoomed(w));
  EXPECT_EQ(requests(), std::vector<long>{});
  input_->move({150, 110});
  input_->button(MouseButton::left, true);
  pump();
  // The move the first press asks for: the window manager holds the
  // pointer until the release.
  serve();
  ASSERT_EQ(XGrabPointer(peer_, DefaultRootWindow(peer_), False, ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime),
            GrabSuccess);
  XSync(peer_, False);
  input_->button(MouseButton::left, false);
  XUngrabPointer(peer_, CurrentTime);
  XSync(peer_, False);
  pump();
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  pump();
  EXPECT_TRUE(is_zoomed(w));
  EXPECT_EQ(requests(), std::vector<long>{1});
}

}  // namespace
}  // namespace vq::win::x11::testing
