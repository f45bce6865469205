#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/window/input.h"
#include "platform/window/paint.h"
#include "platform/window/x11/x11_test_fixture.h"

#include <X11/keysym.h>

namespace vq::win::x11::testing {
namespace {

using X11InputTest = X11Test;

TEST_F(X11InputTest, MouseFromXTestArrivesAsClientMessages) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  script_->clear();
  input_->move({150, 130});
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  input_->wheel(1);
  input_->button(MouseButton::right, true);
  input_->button(MouseButton::right, false);
  pump();
  const auto log = script_->only(
      {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}, w);
  ASSERT_EQ(log.size(), 7u);
  const uint32_t expected[] = {WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_MOUSEWHEEL,
                               WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_CONTEXTMENU};
  for (size_t i = 0; i < log.size(); ++i)
    EXPECT_EQ(log[i].message, expected[i]) << i;
  EXPECT_EQ(point_from_lparam(log[0].lparam), (Point{50, 30})) << "client coordinates";
  EXPECT_EQ(get_wheel_delta_wparam(log[3].wparam), 120);
  EXPECT_EQ(point_from_lparam(log[6].lparam), (Point{150, 130})) << "the context menu at the screen point";
}

// A fast wheel: the notches that come within a frame of the one before
// reach the window as one message, before the click that follows them.
TEST_F(X11InputTest, NotchesWithinAFrameComeAsOneMessageInTheirPlace) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  script_->clear();
  input_->move({150, 130});
  input_->wheel(-5);
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  pump();
  std::vector<std::pair<uint32_t, int>> got;
  for (const Recorded& r : script_->only({WM_MOUSEWHEEL, WM_LBUTTONDOWN}, w))
    got.emplace_back(r.message, r.message == WM_MOUSEWHEEL ? get_wheel_delta_wparam(r.wparam) : 0);
  const std::vector<std::pair<uint32_t, int>> expected{
      {WM_MOUSEWHEEL, -120}, {WM_MOUSEWHEEL, -480}, {WM_LBUTTONDOWN, 0}};
  EXPECT_EQ(got, expected) << "the first notch at once, the four after it together";
  // A notch a frame or more after the last goes at once, alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  script_->clear();
  input_->wheel(1);
  pump();
  const auto alone = script_->only({WM_MOUSEWHEEL}, w);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(get_wheel_delta_wparam(alone[0].wparam), 120);
}

TEST_F(X11InputTest, KeysGiveVirtualKeysAndTheLayoutsCharacters) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  ASSERT_EQ(get_focus(), w);
  script_->clear();
  input_->type(u"aB\r");
  input_->key(VK_LEFT, true);
  input_->key(VK_LEFT, false);
  input_->key(VK_DELETE, true);
  input_->key(VK_DELETE, false);
  pump();
  std::vector<std::pair<uint32_t, WParam>> got;
  for (const Recorded& r : script_->only({WM_KEYDOWN, WM_CHAR}, w))
    got.emplace_back(r.message, r.wparam);
  const std::vector<std::pair<uint32_t, WParam>> expected{
      {WM_KEYDOWN, 'A'},       {WM_CHAR, u'a'},  {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'B'},       {WM_CHAR, u'B'},
      {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, u'\r'}, {WM_KEYDOWN, VK_LEFT},  {WM_KEYDOWN, VK_DELETE},
  };
  EXPECT_EQ(got, expected) << "no character for arrows, and none for Delete";
  EXPECT_EQ(script_->ids({WM_KEYUP}, w).size(), 6u);
}

TEST_F(X11InputTest, TypedTextArrivesInUtf16Units) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  script_->clear();
  input_->type(u"\u00e9\u20ac\U0001F600");
  pump();
  std::u16string chars;
  for (const Recorded& r : script_->only({WM_CHAR}, w))
    chars.push_back(static_cast<char16_t>(r.wparam));
  EXPECT_EQ(chars, u"\u00e9\u20ac\U0001F600");
}

// Key and button events as another client sends them (XSendEvent): the
// state bits are whatever the sender says, not the server's.
void send_key(Display* peer, Window to, KeySym sym, unsigned state) {
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.window = to;
  e.xkey.root = DefaultRootWindow(peer);
  e.xkey.time = CurrentTime;
  e.xkey.x = e.xkey.y = 5;
  e.xkey.state = state;
  e.xkey.keycode = XKeysymToKeycode(peer, sym);
  e.xkey.same_screen = True;
  XSendEvent(peer, to, True, KeyPressMask, &e);
  XSync(peer, False);
}

void send_button(Display* peer, Window to, bool down, Point screen, Point client, unsigned state) {
  XEvent e{};
  e.xbutton.type = down ? ButtonPress : ButtonRelease;
  e.xbutton.window = to;
  e.xbutton.root = DefaultRootWindow(peer);
  e.xbutton.time = CurrentTime;
  e.xbutton.x = client.x;
  e.xbutton.y = client.y;
  e.xbutton.x_root = screen.x;
  e.xbutton.y_root = screen.y;
  e.xbutton.state = state;
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  XSendEvent(peer, to, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
  XSync(peer, False);
}

// Alt pressed in the window and released where the window never sees it (a
// window manager's Alt+F4): the next key is a plain key again, as the server
// has it, and the release comes before it.
TEST_F(X11InputTest, AltWhoseReleaseWasNotSeenGoesUpAsTheServerSays) {
  struct Case {
    const char* name;
    std::function<void()> press_and_lose_release;
    bool up_before_next_key;  // told by the focus coming back
  };
  const Case cases[] = {
      {"another client's grab takes the release",
       [this] {
         input_->key(VK_MENU, true);
         pump();
         ASSERT_LT(get_key_state(VK_MENU), 0);
         XGrabKeyboard(peer_, DefaultRootWindow(peer_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
         XSync(peer_, False);
         input_->key(VK_MENU, false);
         XUngrabKeyboard(peer_, CurrentTime);
         XSync(peer_, False);
       },
       true},
      {"a press the server never had",
       [this] {
         send_key(peer_, xid(get_focus()), XK_Alt_L, 0);
         pump();
         ASSERT_LT(get_key_state(VK_MENU), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
    pump();
    ASSERT_EQ(get_focus(), w);
    script_->clear();
    c.press_and_lose_release();
    pump();
    EXPECT_EQ(get_key_state(VK_MENU) < 0, !c.up_before_next_key);
    input_->key(VK_RETURN, true);
    input_->key(VK_RETURN, false);
    pump();
    std::vector<std::pair<uint32_t, WParam>> got;
    for (const Recorded& r : script_->only({WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP}, w))
      got.emplace_back(r.message, r.wparam);
    ASSERT_GE(got.size(), 2u);
    const std::vector<std::pair<uint32_t, WParam>> tail(got.end() - 2, got.end());
    const std::vector<std::pair<uint32_t, WParam>> expected{{WM_SYSKEYUP, VK_MENU}, {WM_KEYDOWN, VK_RETURN}};
    EXPECT_EQ(tail, expected);
    EXPECT_GE(get_key_state(VK_MENU), 0);
    destroy_window(w);
    pump();
  }
}

// A click reports the modifiers the server has, whether or not their keys
// were seen: Shift held from before counts, and goes when the server's does.
TEST_F(X11InputTest, AClickCarriesTheServersModifiers) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  input_->move({150, 130});
  pump();
  script_->clear();
  send_button(peer_, xid(w), true, {150, 130}, {50, 30}, ShiftMask);
  send_button(peer_, xid(w), false, {150, 130}, {50, 30}, ShiftMask | Button1Mask);
  pump();
  EXPECT_LT(get_key_state(VK_SHIFT), 0);
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  pump();
  const auto downs = script_->only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}, w);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_NE(downs[0].wparam & MK_SHIFT, 0u) << "Shift held as the server said";
  EXPECT_EQ(downs[1].wparam & MK_SHIFT, 0u) << "and up with the server's next word";
  EXPECT_EQ(script_->ids({WM_KEYUP}, w), std::vector<uint32_t>{WM_KEYUP});
  EXPECT_GE(get_key_state(VK_SHIFT), 0);
}

class X11PopupTest : public X11Test {
 protected:
  void open_popup() {
    main_ = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 500, 400});
    popup_ = make(WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, {200, 200, 300, 300}, main_);
    std::vector<uint32_t> pixels(100 * 100, 0xFF336699);
    update_layered_window(popup_, FrameView{reinterpret_cast<uint8_t*>(pixels.data()), 100, 100, 400}, 255);
    show_window(popup_, SW_SHOWNOACTIVATE);
    set_foreground_window(popup_);
    pump();
    ASSERT_EQ(get_active_window(), popup_);
    script_->clear();
  }
  bool peer_can_grab() {
    const int result = XGrabPointer(peer_, DefaultRootWindow(peer_), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    XUngrabPointer(peer_, CurrentTime);
    XSync(peer_, False);
    return result == GrabSuccess;
  }
  Hwnd main_;
  Hwnd popup_;
};

TEST_F(X11PopupTest, AnActivePopUpHoldsThePointerAndAClickOutsideDeactivatesIt) {
  open_popup();
  EXPECT_FALSE(peer_can_grab()) << "the pop-up holds the pointer";
  input_->move({700, 600});
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  pump();
  EXPECT_EQ(get_active_window(), main_);
  const auto log = script_->only({WM_KILLFOCUS, WM_ACTIVATE}, popup_);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().message, WM_ACTIVATE);
  EXPECT_EQ(loword(log.front().wparam), WA_INACTIVE);
  EXPECT_TRUE(script_->only({WM_LBUTTONDOWN, WM_NCLBUTTONDOWN}).empty()) << "the outside click reaches nobody";
  EXPECT_TRUE(peer_can_grab()) << "the grab ends with the activation";
}

TEST_F(X11PopupTest, ClicksOnThePopUpAndOnItsOwnerReachThem) {
  open_popup();
  input_->move({250, 250});
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  pump();
  EXPECT_EQ(script_->ids({WM_LBUTTONDOWN}, popup_).size(), 1u);
  EXPECT_EQ(get_active_window(), popup_);
  input_->move({120, 120});
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  pump();
  EXPECT_EQ(script_->ids({WM_LBUTTONDOWN}, main_).size(), 1u);
  EXPECT_EQ(get_active_window(), main_) << "a click on the owner activates it";
}

TEST_F(X11InputTest, FocusMovingToAnotherProgramDeactivatesOurWindow) {
  const Hwnd w = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 400, 300});
  pump();
  ASSERT_EQ(get_active_window(), w);
  script_->clear();
  const Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 500, 500, 50, 50, 0, 0, 0);
  XMapWindow(peer_, other);
  XSync(peer_, False);
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XSync(peer_, False);
  pump();
  EXPECT_FALSE(get_active_window());
  EXPECT_FALSE(get_focus());
  const auto kill = script_->only({WM_KILLFOCUS}, w);
  ASSERT_EQ(kill.size(), 1u);
  EXPECT_EQ(kill[0].wparam, 0u);
  // Coming back activates it again.
  XSetInputFocus(peer_, xid(w), RevertToParent, CurrentTime);
  XSync(peer_, False);
  pump();
  EXPECT_EQ(get_active_window(), w);
}

}  // namespace
}  // namespace vq::win::x11::testing
