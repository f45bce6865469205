#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/window/paint.h"
#include "platform/window/x11/x11_test_fixture.h"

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
