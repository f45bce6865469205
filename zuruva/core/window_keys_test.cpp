// The keys of a dialog: Return and Escape for the layout's default and
// cancel buttons, Space on the focused button, Tab among the controls that
// take keys, and the focus kept across activations; driven like a user on
// the headless desktop.
#include <gtest/gtest.h>

#include "platform/window/input.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/core/control_base.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;
using Lines = std::vector<std::string>;

constexpr const char16_t* kDialog =
    u"<Window size='420,60' defaultbutton='ok,cancel' cancelbutton='close'><HBox>"
    u"<Label name='text' text='Sure?' width='60'/><Control name='icon' width='20'/>"
    u"<RichEdit name='note' width='60' readonly='1' text='Read me'/>"
    u"<RichEdit name='entry' width='60' multiline='0'/>"
    u"<Button name='close' text='x' width='40'/><Button name='cancel' text='C' width='60'/>"
    u"<Button name='ok' text='OK' width='60'/>"
    u"</HBox></Window>";

class WindowKeysTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
  Hwnd Open() {
    hwnd_ = OpenWindow(kDialog, &sink_);
    sink_.Clear();
    return hwnd_;
  }
  ControlBase* Control(const char16_t* name) { return WindowOf(hwnd_)->FindControl(name); }
  ControlBase* Focus() { return WindowOf(hwnd_)->GetFocusControl(); }

  RecordingSink sink_;
  Hwnd hwnd_{};
};

TEST_F(WindowKeysTest, ADialogOpensOnItsDefaultButtonAndTabCyclesItsButtonsAndEntry) {
  Open();
  EXPECT_EQ(Focus(), Control(u"ok")) << "Space and Return work from the start";
  for (int i = 0; i < 4; ++i)
    PressKey(VK_TAB);
  EXPECT_EQ(sink_.Lines({EVENT_SETFOCUS}), (Lines{"33 entry", "33 close", "33 cancel", "33 ok"}))
      << "texts, icons and read-only edits are no stops; the one-line edit passes Tab on";
  sink_.Clear();
  PressKey(VK_TAB, true);
  PressKey(VK_TAB, true);
  EXPECT_EQ(sink_.Lines({EVENT_SETFOCUS}), (Lines{"33 cancel", "33 close"}));
  EXPECT_EQ(std::u16string(dynamic_cast<IRichEdit*>(Control(u"entry"))->GetText()), u"") << "no tab was typed";
}

TEST_F(WindowKeysTest, ReturnAndEscapeStandForTheDefaultAndCancelButtons) {
  const struct {
    const char* name;
    const char16_t* focus;   // clicked first; null: none
    const char16_t* hidden;  // hidden first; null: none
    uint32_t key;
    Lines events;
  } cases[] = {
      {"Return on a text", u"text", nullptr, VK_RETURN, {"39 ok"}},
      {"Return on a read-only edit", u"note", nullptr, VK_RETURN, {"39 ok"}},
      {"Return with OK hidden", u"text", u"ok", VK_RETURN, {"39 cancel"}},
      {"Return on a button clicks that one", u"cancel", nullptr, VK_RETURN, {"39 cancel"}},
      {"Space on a button", u"cancel", nullptr, VK_SPACE, {"39 cancel"}},
      {"Return in an entry is the entry's", u"entry", nullptr, VK_RETURN, {"43 entry"}},
      {"Escape on a button", u"ok", nullptr, VK_ESCAPE, {"39 close"}},
      {"Escape in an entry", u"entry", nullptr, VK_ESCAPE, {"39 close"}},
      {"Escape without a close button", u"ok", u"close", VK_ESCAPE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    if (c.hidden != nullptr)
      Control(c.hidden)->SetVisible(false);
    Pump();
    ClickControl(hwnd_, c.focus);
    sink_.Clear();
    PressKey(c.key);
    EXPECT_EQ(sink_.Lines({EVENT_CLICK, EVENT_RETURN}), c.events);
    CloseAll();
  }
}

TEST_F(WindowKeysTest, TheFocusComesBackWhenTheWindowIsActiveAgain) {
  Open();
  PressKey(VK_TAB, true);
  ASSERT_EQ(Focus(), Control(u"cancel"));
  RecordingSink other_sink;
  const Hwnd other = OpenWindow(u"<Window size='50,50'><Button name='b'/></Window>", &other_sink);
  set_focus(other);
  Pump();
  EXPECT_EQ(Focus(), nullptr);
  set_focus(hwnd_);
  Pump();
  EXPECT_EQ(Focus(), Control(u"cancel"));
  PressKey(VK_SPACE);
  EXPECT_EQ(sink_.Lines({EVENT_CLICK}), (Lines{"39 cancel"}));
}

}  // namespace
}  // namespace zuruva::testing
