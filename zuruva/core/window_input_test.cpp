// Mouse, keyboard, focus and tooltips of a native framework window, driven
// like a user on the headless desktop.
#include <gtest/gtest.h>

#include "platform/window/cursors.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/core/control_base.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;
using Lines = std::vector<std::string>;

class WindowInputTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
  Hwnd Open(const char16_t* layout) {
    const Hwnd hwnd = OpenWindow(layout, &sink_);
    sink_.Clear();
    return hwnd;
  }
  RecordingSink sink_;
};

constexpr const char16_t* kTwoButtons =
    u"<Window size='300,100'><HBox>"
    u"<Button name='b1' text='One' width='100' tooltiptext='First button'/>"
    u"<Button name='b2' text='Two' width='100'/>"
    u"<Label name='plain' text='Plain' width='100'/>"
    u"</HBox></Window>";

TEST_F(WindowInputTest, APressDraggedOutAndReleasedOutsideClicksNothing) {
  const Hwnd hwnd = Open(kTwoButtons);
  const Point b1 = CenterOf(hwnd, u"b1");
  const Point b2 = CenterOf(hwnd, u"b2");
  MoveTo(b1);
  TestDesktop().mouse_down(MouseButton::left, b1);
  Pump();
  MoveTo(b2);
  TestDesktop().mouse_up(MouseButton::left, b2);
  Pump();
  EXPECT_EQ(
      sink_.Lines({EVENT_MOUSEENTER, EVENT_MOUSELEAVE, EVENT_BUTTONDOWN, EVENT_MOUSEMOVE, EVENT_BUTTONUP, EVENT_CLICK}),
      (Lines{"12 b1", "11 b1", "15 b1", "11 b1", "16 b1"}))
      << "moves go to the pressed button, no crossing during the press, no click";
  EXPECT_EQ(WindowOf(hwnd)->FindControl(u"b1")->GetState(), kStateNormal);
}

// A window of the program becomes modal over a press (the window is
// disabled and loses the capture): the press ends there, and a release that
// comes later without a press of its own clicks nothing.
TEST_F(WindowInputTest, APressCutShortByAModalWindowLeavesNothingForALaterRelease) {
  const Hwnd hwnd = Open(kTwoButtons);
  const Point b1 = CenterOf(hwnd, u"b1");
  MoveTo(b1);
  TestDesktop().mouse_down(MouseButton::left, b1);
  Pump();
  enable_window(hwnd, false);
  TestDesktop().mouse_up(MouseButton::left, b1);
  Pump();
  enable_window(hwnd, true);
  Point client = b1;
  screen_to_client(hwnd, &client);
  send_message(hwnd, WM_LBUTTONUP, 0, point_to_lparam(client));
  Pump();
  EXPECT_EQ(sink_.Lines({EVENT_CLICK}), Lines{});
  EXPECT_NE(WindowOf(hwnd)->FindControl(u"b1")->GetState(), kStatePushed);
  ClickControl(hwnd, u"b1");
  EXPECT_EQ(sink_.Lines({EVENT_CLICK}), Lines{"39 b1"}) << "the next whole click still clicks";
}

// The same press, then a box over the window that closes on a press of its
// X, the release landing on the button below once the box is gone.
TEST_F(WindowInputTest, ABoxClosedOnAPressPassesNothingToTheButtonBelow) {
  const Hwnd hwnd = Open(kTwoButtons);
  const Point b1 = CenterOf(hwnd, u"b1");
  MoveTo(b1);
  TestDesktop().mouse_down(MouseButton::left, b1);
  Pump();
  RecordingSink box_sink;
  const Hwnd box = OpenWindow(u"<Window size='300,100'><Button name='x' text='X'/></Window>", &box_sink);
  ASSERT_TRUE(box);
  enable_window(hwnd, false);
  TestDesktop().mouse_up(MouseButton::left, b1);
  Pump();
  const Point x = CenterOf(box, u"x");
  MoveTo(x);
  TestDesktop().mouse_down(MouseButton::left, x);
  Pump();
  ASSERT_EQ(box_sink.Lines({EVENT_BUTTONDOWN}), Lines{"15 x"});
  destroy_window(box);
  enable_window(hwnd, true);
  MoveTo(b1);
  TestDesktop().mouse_up(MouseButton::left, b1);
  Pump();
  EXPECT_EQ(sink_.Lines({EVENT_BUTTONUP, EVENT_CLICK}), Lines{});
}

TEST_F(WindowInputTest, APressReleasedInsideClicksAndLeavesTheButtonHot) {
  const Hwnd hwnd = Open(kTwoButtons);
  ClickControl(hwnd, u"b1");
  EXPECT_EQ(sink_.Lines({EVENT_BUTTONDOWN, EVENT_BUTTONUP, EVENT_CLICK}), (Lines{"15 b1", "16 b1", "39 b1"}));
  EXPECT_EQ(WindowOf(hwnd)->FindControl(u"b1")->GetState(), kStateHot);
}

TEST_F(WindowInputTest, ARightClickEndsItsPressWithTheMenuRequest) {
  const Hwnd hwnd = Open(kTwoButtons);
  const Point b1 = CenterOf(hwnd, u"b1");
  MoveTo(b1);
  TestDesktop().mouse_down(MouseButton::right, b1);
  TestDesktop().mouse_up(MouseButton::right, b1);
  Pump();
  EXPECT_EQ(sink_.Lines({EVENT_RBUTTONDOWN, EVENT_RBUTTONUP, EVENT_MENU, EVENT_CLICK}),
            (Lines{"17 b1", "18 b1", "20 b1"}));
}

TEST_F(WindowInputTest, ADoubleClickPressesAgainBeforeItsEvent) {
  const Hwnd hwnd = Open(kTwoButtons);
  const Point b1 = CenterOf(hwnd, u"b1");
  Click(b1);
  Click(b1);
  EXPECT_EQ(sink_.Lines({EVENT_BUTTONDOWN, EVENT_BUTTONUP, EVENT_DOUBLECLICK, EVENT_CLICK}),
            (Lines{"15 b1", "16 b1", "39 b1", "19 b1", "16 b1", "39 b1"}));
}

TEST_F(WindowInputTest, LeavingTheWindowEndsTheHover) {
  const Hwnd hwnd = Open(kTwoButtons);
  MoveTo(CenterOf(hwnd, u"b2"));
  MoveTo(Point{900, 600});
  EXPECT_EQ(sink_.Lines({EVENT_MOUSEENTER, EVENT_MOUSELEAVE}), (Lines{"12 b2", "13 b2"}));
  EXPECT_EQ(WindowOf(hwnd)->FindControl(u"b2")->GetState(), kStateNormal);
}

TEST_F(WindowInputTest, TheTooltipShowsAfterTheHoverDelayAndHidesElsewhere) {
  const Hwnd hwnd = Open(kTwoButtons);
  MoveTo(CenterOf(hwnd, u"b1"));
  RunFor(399);
  Window* window = WindowOf(hwnd);
  EXPECT_FALSE(window->GetToolTipWindow() && is_window_visible(window->GetToolTipWindow()));
  RunFor(1);
  const Hwnd tip = window->GetToolTipWindow();
  ASSERT_TRUE(tip);
  EXPECT_TRUE(is_window_visible(tip));
  char16_t text[64] = {};
  get_window_text(tip, text, 64);
  EXPECT_EQ(std::u16string(text), u"First button");
  EXPECT_EQ(sink_.Lines({EVENT_MOUSEHOVER}), (Lines{"14 b1"}));

  MoveTo(CenterOf(hwnd, u"plain"));
  EXPECT_FALSE(is_window_visible(tip)) << "leaving the control hides its tip";
  RunFor(600);
  EXPECT_FALSE(is_window_visible(tip)) << "a control without a tooltip shows none";
}

TEST_F(WindowInputTest, AKeyPressOrAClickHidesTheTooltipUntilTheNextHover) {
  const struct {
    const char* name;
    bool click;
  } cases[] = {{"a key press", false}, {"a click", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = Open(kTwoButtons);
    const Point b1 = CenterOf(hwnd, u"b1");
    MoveTo(b1);
    RunFor(400);
    const Hwnd tip = WindowOf(hwnd)->GetToolTipWindow();
    ASSERT_TRUE(tip && is_window_visible(tip));
    if (c.click)
      Click(b1);
    else
      PressKey('A');
    EXPECT_FALSE(is_window_visible(tip));
    RunFor(1000);
    EXPECT_FALSE(is_window_visible(tip)) << "the mouse has not moved: no new hover";
    MoveTo(Point{b1.x + 3, b1.y});
    RunFor(1000);  // the tip's own initial delay, now that it exists
    EXPECT_TRUE(is_window_visible(tip)) << "the next hover shows it again";
    CloseAll();
  }
}

TEST_F(WindowInputTest, TheCursorFollowsTheControlsCursorType) {
  const Hwnd hwnd = Open(
      u"<Window size='200,60'><HBox><Control name='link' cursortype='hand' width='100'/>"
      u"<Control name='off' cursortype='hand' enabled='0' width='100'/></HBox></Window>");
  MoveTo(CenterOf(hwnd, u"link"));
  EXPECT_EQ(TestDesktop().cursor(), load_cursor(IDC_HAND));
  MoveTo(CenterOf(hwnd, u"off"));
  EXPECT_EQ(TestDesktop().cursor(), load_cursor(IDC_ARROW)) << "a disabled control shows the arrow";
}

constexpr const char16_t* kTabOrder =
    u"<Window size='400,60'><HBox>"
    u"<Button name='first' text='1' width='50'/><Label name='label' text='L' width='50'/>"
    u"<Control name='icon' width='20'/>"
    u"<Button name='nofocus' text='n' nofocus='1' width='50'/><Button name='keyless' text='k' keyboard='0' width='50'/>"
    u"<Button name='hidden' text='h' visible='0' width='50'/><Button name='off' text='o' enabled='0' width='50'/>"
    u"<Button name='last' text='z' width='50'/>"
    u"</HBox></Window>";

TEST_F(WindowInputTest, TabWalksTheFocusableControlsAndWrapsBothWays) {
  Open(kTabOrder);
  for (int i = 0; i < 5; ++i)
    PressKey(VK_TAB);
  EXPECT_EQ(sink_.Lines({EVENT_SETFOCUS}), (Lines{"33 first", "33 nofocus", "33 last", "33 first", "33 nofocus"}))
      << "a label, an icon, a keyboard-less, hidden or disabled control is no stop";
  sink_.Clear();
  PressKey(VK_TAB, true);
  PressKey(VK_TAB, true);
  EXPECT_EQ(sink_.Lines({EVENT_SETFOCUS, EVENT_KILLFOCUS}), (Lines{"34 nofocus", "33 first", "34 first", "33 last"}));
}

TEST_F(WindowInputTest, KeysGoToTheFocusedButtonAndSpaceOrReturnClickIt) {
  const Hwnd hwnd = Open(
      u"<Window size='200,60'><HBox><Button name='ok' text='OK' width='100'/>"
      u"<Button name='mute' text='M' keyboard='0' width='100'/></HBox></Window>");
  Window* window = WindowOf(hwnd);
  window->SetFocusControl(window->FindControl(u"ok"));
  PressKey(VK_SPACE);
  PressKey(VK_RETURN);
  window->SetFocusControl(window->FindControl(u"mute"));
  PressKey(VK_SPACE);
  EXPECT_EQ(sink_.Lines({EVENT_KEYDOWN, EVENT_CLICK}), (Lines{"3 ok", "39 ok", "3 ok", "39 ok", "3 mute"}));
}

TEST_F(WindowInputTest, ClickingMovesTheFocusWithItsEvents) {
  const Hwnd hwnd = Open(kTwoButtons);
  ClickControl(hwnd, u"b1");
  ClickControl(hwnd, u"b2");
  EXPECT_EQ(sink_.Lines({EVENT_SETFOCUS, EVENT_KILLFOCUS}), (Lines{"33 b1", "34 b1", "33 b2"}));
  EXPECT_TRUE(WindowOf(hwnd)->FindControl(u"b2")->IsFocused());
  EXPECT_FALSE(WindowOf(hwnd)->FindControl(u"b1")->IsFocused());
}

TEST_F(WindowInputTest, LosingTheNativeFocusEndsTheFocusAndACancellablePress) {
  const Hwnd hwnd = Open(kTwoButtons);
  Window* window = WindowOf(hwnd);
  ControlBase* b1 = window->FindControl(u"b1");
  b1->SetCancelCaptureOnKillFocus(true);
  const Point at = CenterOf(hwnd, u"b1");
  MoveTo(at);
  TestDesktop().mouse_down(MouseButton::left, at);
  Pump();
  const Point away = CenterOf(hwnd, u"b2");
  MoveTo(away);
  const Hwnd other = OpenWindow(u"<Window size='50,50'><Box/></Window>", nullptr);
  set_focus(other);
  Pump();
  EXPECT_EQ(sink_.Lines({EVENT_KILLFOCUS, EVENT_BUTTONUP}), (Lines{"34 b1", "16 b1"}));
  EXPECT_EQ(window->GetFocusControl(), nullptr);
  EXPECT_FALSE(b1->IsCaptured());
  TestDesktop().mouse_up(MouseButton::left, away);
  Pump();
  EXPECT_EQ(sink_.Lines({EVENT_BUTTONUP, EVENT_CLICK}), (Lines{"16 b1"})) << "the press ended with the focus";
}

// Closing the window ends the hover first, then the press, then the focus.
TEST_F(WindowInputTest, ClosingEndsTheHoverThenThePressThenTheFocus) {
  const Hwnd hwnd = Open(kTwoButtons);
  const Point b1 = CenterOf(hwnd, u"b1");
  MoveTo(b1);
  TestDesktop().mouse_down(MouseButton::left, b1);
  Pump();
  sink_.Clear();
  send_message(hwnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(is_window(hwnd));
  EXPECT_EQ(sink_.Lines({EVENT_MOUSELEAVE, EVENT_BUTTONUP, EVENT_KILLFOCUS}), (Lines{"13 b1", "16 b1", "34 b1"}));
}

}  // namespace
}  // namespace zuruva::testing
