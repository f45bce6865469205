// Buttons, check boxes and options: their events, option groups and the
// selected look.
#include <gtest/gtest.h>

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/test_support.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using Lines = std::vector<std::string>;

// A window without a native one: events reach its sink all the same.
class ButtonTest : public ::testing::Test {
 protected:
  ControlBase* Build(const char16_t* xml) {
    window_.InitRender();
    ControlBase* root = BuildText(xml, &window_);
    window_.AttachRoot(root);
    window_.LayoutAndPaint(Size{300, 100});
    sink_.Clear();
    return root;
  }
  ControlBase* Find(const char16_t* name) const { return window_.FindControl(name); }
  // What a press released inside does.
  static void Press(ControlBase* control) {
    const Rect r = control->GetPos();
    control->SendEvent(EVENT_BUTTONDOWN, 0, 0, 0, r.left + 1, r.top + 1, 0);
    control->SendEvent(EVENT_BUTTONUP, 0, 0, 0, r.left + 1, r.top + 1, 0);
  }
  Lines Selection() const { return sink_.Lines({EVENT_CLICK, EVENT_SELECT, EVENT_UNSELECT}); }

  RecordingSink sink_;
  Window window_{&sink_};
};

TEST_F(ButtonTest, ACheckBoxTogglesWithoutClicking) {
  Build(u"<HBox><CheckBox name='cb' text='Check' width='100' height='20'/></HBox>");
  ControlBase* cb = Find(u"cb");
  Press(cb);
  Press(cb);
  cb->SendEvent(EVENT_KEYDOWN, 0, 0, vq::win::VK_SPACE, 0, 0, 0);
  EXPECT_EQ(Selection(), (Lines{"40 cb", "41 cb", "40 cb"}));
  EXPECT_TRUE(dynamic_cast<ICheckBox*>(cb)->IsSelected());
  sink_.Clear();
  cb->SetEnabled(false);
  Press(cb);
  EXPECT_EQ(Selection(), Lines{}) << "a disabled check box stays as it is";
  EXPECT_TRUE(dynamic_cast<ICheckBox*>(cb)->IsSelected());
}

constexpr const char16_t* kGroup =
    u"<HBox><Option name='a' group='g' text='A' width='60' height='20'/>"
    u"<Option name='b' group='g' text='B' width='60' height='20' selected='1'/>"
    u"<Option name='c' group='g' text='C' width='60' height='20'/></HBox>";

TEST_F(ButtonTest, ClickingAnOptionUnselectsEveryOtherMemberInJoiningOrder) {
  Build(kGroup);
  Press(Find(u"a"));
  EXPECT_EQ(Selection(), (Lines{"39 a", "41 b", "41 c", "40 a"}));
  sink_.Clear();
  Press(Find(u"a"));
  EXPECT_EQ(Selection(), (Lines{"39 a", "41 b", "41 c", "40 a"})) << "a click never unselects an option";
}

TEST_F(ButtonTest, SelectingQuietlyStillUnselectsTheOthersAloud) {
  Build(kGroup);
  auto* a = dynamic_cast<Option*>(Find(u"a"));
  ASSERT_NE(a, nullptr);
  a->SetSelected(true, false);
  EXPECT_EQ(Selection(), (Lines{"41 b", "41 c"}));
}

TEST_F(ButtonTest, AnOptionOutOfItsGroupIsLeftAlone) {
  Build(kGroup);
  dynamic_cast<IOption*>(Find(u"c"))->SetGroup(u"");
  EXPECT_EQ(Selection(), (Lines{"41 c"})) << "the group change re-applies the state";
  dynamic_cast<IOption*>(Find(u"c"))->SetGroup(u"g");
  sink_.Clear();
  Press(Find(u"c"));
  EXPECT_EQ(Selection(), (Lines{"39 c", "41 a", "41 b", "40 c"})) << "it joined again at the end";
  sink_.Clear();
  dynamic_cast<IOption*>(Find(u"c"))->SetGroup(u"other");
  Press(Find(u"a"));
  EXPECT_EQ(Selection(), (Lines{"40 c", "39 a", "41 b", "40 a"}));
}

TEST_F(ButtonTest, ARemovedOptionLeavesItsGroup) {
  ControlBase* root = Build(kGroup);
  static_cast<BoxBase*>(root)->Remove(Find(u"b"));
  window_.RunDelayedCleanup();
  Press(Find(u"a"));
  EXPECT_EQ(Selection(), (Lines{"39 a", "41 c", "40 a"}));
}

TEST_F(ButtonTest, AButtonWithoutTheMouseLeavesItsMouseEventsToItsBox) {
  Build(u"<HBox name='row'><Button name='b' text='B' mouse='0' width='60' height='20'/></HBox>");
  ControlBase* b = Find(u"b");
  b->SendEvent(EVENT_BUTTONDOWN, 0, 0, 0, 1, 1, 0);
  EXPECT_EQ(b->GetState(), kStateNormal);
  EXPECT_EQ(Find(u"row")->GetState(), kStatePushed);
}

TEST_F(ButtonTest, AContextMenuRequestSendsMenuEvenWhenDisabled) {
  Build(u"<HBox><Button name='b' text='B' enabled='0' width='60' height='20'/></HBox>");
  Find(u"b")->SendEvent(EVENT_INTERNAL_CONTEXTMENU, 7, 9, 0, 0, 0, 0);
  ASSERT_EQ(sink_.Lines({EVENT_MENU}), (Lines{"20 b"}));
  EXPECT_EQ(sink_.events().back().wparam, 7u);
}

// The selected look, painted.
class SelectedPaintTest : public ButtonTest {
 protected:
  ARGB At(int x, int y) { return ColorAt(*window_.GetRender(), x, y); }
};

TEST_F(SelectedPaintTest, ASelectedCheckBoxShowsItsSelectedLookInEveryState) {
  Build(
      u"<HBox><CheckBox name='cb' width='40' height='40' normalcolor='tc_red' selectednormalcolor='tc_green'"
      u" selectedhotcolor='tc_blue' selected='1'/></HBox>");
  ControlBase* cb = Find(u"cb");
  struct Case {
    const char* name;
    int state;
    ARGB color;
  };
  const Case cases[] = {
      {"normal", kStateNormal, kGreen},
      {"hot", kStateHot, kBlue},
      {"pushed falls back to hot", kStatePushed, kBlue},
      {"disabled falls back to normal", kStateDisabled, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cb->SetState(c.state);
    window_.LayoutAndPaint(Size{300, 100});
    EXPECT_EQ(At(20, 20), c.color);
  }
  dynamic_cast<ICheckBox*>(cb)->SetSelected(false, false);
  window_.LayoutAndPaint(Size{300, 100});
  EXPECT_EQ(At(20, 20), kRed);
}

TEST_F(SelectedPaintTest, ADisabledSelectedCheckBoxKeepsItsTextVisible) {
  Build(
      u"<HBox bkcolor='tc_white'><CheckBox name='cb' text='WWWW' width='100' height='40' font='title'"
      u" normaltextcolor='tc_black' selected='1' enabled='0'/></HBox>");
  bool dark = false;
  for (int x = 0; x < 100 && !dark; ++x) {
    for (int y = 0; y < 40 && !dark; ++y)
      dark = (At(x, y) & 0xFF) < 0x80;
  }
  EXPECT_TRUE(dark) << "without a disabled text colour the text keeps its colour";
}

}  // namespace
}  // namespace zuruva::testing
