// The on-screen keyboard manager against a fake touch keyboard, on the test
// session's timer service and manual clock.
#include "zuruva/controls/on_screen_keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window/touch_keyboard_test_support.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/core/timer_manager.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using vq::win::FakeTouchKeyboard;
using Calls = std::vector<std::string>;

// Long enough for every check queued so far to have run.
constexpr int kSettleMs = 40;

TEST(OnScreenKeyboardTest, EachCheckAppliesTheStateWantedWhenItRuns) {
  const struct Case {
    const char* name;
    bool shown;
    std::vector<bool> requests;  // 5 ms apart
    Calls calls;
    bool shown_after;
  } cases[] = {
      {"show while visible does nothing", true, {true}, {}, true},
      {"hide while hidden does nothing", false, {false}, {}, false},
      {"shown but not wanted is hidden", true, {false}, {"hide"}, false},
      {"wanted but not shown is toggled up", false, {true}, {"toggle"}, true},
      {"show then hide while hidden stays hidden", false, {true, false}, {}, false},
      {"show then hide while visible hides once", true, {true, false}, {"hide"}, false},
      {"hide then show while visible stays up", true, {false, true}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTouchKeyboard keyboard(c.shown);
    OnScreenKeyboardManager manager;
    for (bool show : c.requests) {
      manager.RequestKeyboard(show);
      RunFor(5);
    }
    RunFor(kSettleMs);
    EXPECT_EQ(keyboard.calls(), c.calls);
    EXPECT_EQ(keyboard.is_shown(), c.shown_after);
    EXPECT_EQ(keyboard.looks(), static_cast<int>(c.requests.size())) << "one check per request";
  }
}

TEST(OnScreenKeyboardTest, TheCheckRunsLaterOnTheTimerService) {
  FakeTouchKeyboard keyboard;
  OnScreenKeyboardManager manager;
  const size_t pending = TimerManager::Get().pending();
  manager.RequestKeyboard(true);
  EXPECT_TRUE(manager.wanted());
  EXPECT_EQ(TimerManager::Get().pending(), pending + 1);
  RunFor(9);
  EXPECT_EQ(keyboard.looks(), 0) << "not before 10 ms";
  RunFor(kSettleMs);
  EXPECT_EQ(keyboard.calls(), Calls{"toggle"});
}

// No check is queued and nothing reaches the keyboard.
void ExpectRequestsIgnored() {
  EXPECT_FALSE(vq::win::touch_keyboard().available());
  OnScreenKeyboardManager manager;
  const size_t pending = TimerManager::Get().pending();
  manager.RequestKeyboard(true);
  EXPECT_FALSE(manager.wanted());
  EXPECT_EQ(TimerManager::Get().pending(), pending);
  RunFor(kSettleMs);
  EXPECT_FALSE(vq::win::touch_keyboard().shown());
}

TEST(OnScreenKeyboardTest, ADesktopWithoutAKeyboardIgnoresEveryRequest) {
  {
    SCOPED_TRACE("the system's: none on Linux");
    ExpectRequestsIgnored();
  }
  {
    SCOPED_TRACE("a keyboard that is not available");
    FakeTouchKeyboard keyboard(false, false);
    ExpectRequestsIgnored();
    EXPECT_TRUE(keyboard.calls().empty());
  }
}

TEST(OnScreenKeyboardTest, AManagerGoneBeforeItsCheckIsNotCalled) {
  FakeTouchKeyboard keyboard;
  auto manager = std::make_unique<OnScreenKeyboardManager>();
  manager->RequestKeyboard(true);
  manager.reset();
  RunFor(kSettleMs);
  EXPECT_EQ(keyboard.looks(), 0);
  EXPECT_TRUE(keyboard.calls().empty());
}

class RichEditKeyboardTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CloseAll();
    RunFor(kSettleMs);  // let the closing edit's request settle on this keyboard
  }

  FakeTouchKeyboard keyboard_;
  RecordingSink sink_;
};

TEST_F(RichEditKeyboardTest, APointerPressBringsTheKeyboardUpAndLosingTheFocusPutsItAway) {
  const Hwnd hwnd = OpenWindow(
      u"<Window size='300,100'><VBox><RichEdit name='e' height='40'/><Button name='b' height='20'/></VBox></Window>",
      &sink_);
  Window* window = WindowOf(hwnd);
  ControlBase* edit = window->FindControl(u"e");
  ASSERT_NE(edit, nullptr);

  ClickControl(hwnd, u"e");
  RunFor(kSettleMs);
  EXPECT_TRUE(keyboard_.calls().empty()) << "a mouse click is no tap";

  const Rect r = edit->GetPos();
  edit->SendEvent(EVENT_POINTERDOWN, 0, 0, 0, r.left + 5, r.top + 5, 0.5f);
  edit->SendEvent(EVENT_POINTERUP, 0, 0, 0, r.left + 5, r.top + 5, 0.5f);
  RunFor(kSettleMs);
  EXPECT_EQ(keyboard_.calls(), Calls{"toggle"});
  EXPECT_TRUE(keyboard_.is_shown());

  ClickControl(hwnd, u"b");
  RunFor(kSettleMs);
  EXPECT_EQ(keyboard_.calls(), (Calls{"toggle", "hide"}));
  EXPECT_FALSE(keyboard_.is_shown());
}

}  // namespace
}  // namespace zuruva::testing
