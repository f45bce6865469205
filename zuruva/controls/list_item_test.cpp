// List items: selecting through the list by click, keys and the context
// menu, hiding the selected item, and items that pass the mouse on.
#include "zuruva/controls/list_item.h"

#include <gtest/gtest.h>

#include "platform/window/hit_test_codes.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/list_box_base.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using Lines = std::vector<std::string>;
using namespace vq::win;

constexpr const char16_t* kThree =
    u"<VBox><VListBox name='list' height='150'><Item name='a' height='50' text='A'/>"
    u"<Item name='b' height='50' text='B'/><Item name='c' height='50' text='C'/></VListBox></VBox>";

class ListItemTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.Build(kThree); }
  ListContainerElement* Item(const char16_t* name) { return host_.FindAs<ListContainerElement>(name); }
  ListBoxBase* List() { return host_.FindAs<ListBoxBase>(u"list"); }
  static void Key(ControlBase* to, uint32_t vk) {
    to->SendEvent(EVENT_KEYDOWN, vk, 0, static_cast<uint16_t>(vk), 0, 0, 0);
  }
  static void Click(ControlBase* item) {
    const Rect r = item->GetPos();
    item->SendEvent(EVENT_BUTTONDOWN, 0, 0, 0, r.left + 2, r.top + 2, 0);
    item->SendEvent(EVENT_BUTTONUP, 0, 0, 0, r.left + 2, r.top + 2, 0);
  }
  Lines Seen() const { return host_.Lines({EVENT_CLICK, EVENT_SELECT, EVENT_UNSELECT, EVENT_MENU, EVENT_RETURN}); }

  HostedWindow host_;
};

TEST_F(ListItemTest, AClickSelectsThroughTheList) {
  List()->SelectItem(0, false, false, false);
  Click(Item(u"b"));
  EXPECT_EQ(Seen(), (Lines{"39 b", "41 a", "40 b", "40 list"}));
  EXPECT_EQ(List()->GetCurSel(), 1);
  EXPECT_TRUE(Item(u"b")->IsSelected());
}

TEST_F(ListItemTest, ReturnSendsReturnAndSpaceActivates) {
  List()->SelectItem(1, false, false, false);
  Key(Item(u"b"), VK_RETURN);
  EXPECT_EQ(Seen(), (Lines{"43 b"})) << "Return on an enabled item does not activate it";
  host_.sink().Clear();
  Key(Item(u"c"), VK_SPACE);
  EXPECT_EQ(Seen(), (Lines{"39 c", "41 b", "40 c", "40 list"}));
  host_.sink().Clear();
  Item(u"a")->SetEnabled(false);
  Key(Item(u"a"), VK_RETURN);
  EXPECT_EQ(Seen(), Lines{}) << "a disabled item is not activatable";
}

TEST_F(ListItemTest, AContextMenuOnAnUnselectedItemSelectsItFirst) {
  Item(u"c")->SendEvent(EVENT_INTERNAL_CONTEXTMENU, 0, 0, 0, 10, 110, 0);
  EXPECT_EQ(Seen(), (Lines{"40 c", "40 list", "20 c"}));
  host_.sink().Clear();
  Item(u"a")->SetEnabled(false);
  Item(u"a")->SendEvent(EVENT_INTERNAL_CONTEXTMENU, 0, 0, 0, 10, 10, 0);
  EXPECT_EQ(Seen(), (Lines{"20 a"})) << "a disabled item only reports the menu";
  EXPECT_EQ(List()->GetCurSel(), 2);
}

TEST_F(ListItemTest, HidingTheSelectedItemLeavesTheListWithoutASelection) {
  List()->SelectItem(1, false, false, false);
  Item(u"a")->SetFadeVisible(false);
  EXPECT_EQ(Seen(), Lines{}) << "hiding an unselected item changes nothing";
  EXPECT_EQ(List()->GetCurSel(), 1);
  Item(u"b")->SetFadeVisible(false);
  EXPECT_EQ(Seen(), (Lines{"41 b"}));
  EXPECT_EQ(List()->GetCurSel(), -1);
  EXPECT_FALSE(Item(u"b")->IsSelected());
}

TEST_F(ListItemTest, AnItemIsNeverUnselectedOrSelectedOutsideItsList) {
  List()->SelectItem(1, false, false, false);
  Item(u"b")->SetSelected(false, true);
  EXPECT_TRUE(Item(u"b")->IsSelected());
  EXPECT_EQ(List()->GetCurSel(), 1);
  ListContainerElement loose;
  loose.SetSelected(true, true);
  EXPECT_FALSE(loose.IsSelected());
  EXPECT_TRUE(loose.IsExpanded());
  EXPECT_EQ(loose.GetChildCount(), 0);
  EXPECT_EQ(loose.GetParentNode(), nullptr);
}

TEST_F(ListItemTest, AnItemThatTakesNoMousePassesItToItsList) {
  host_.Build(
      u"<VBox><VListBox name='list' height='150'>"
      u"<BubbledEvent type='buttondown' receiver='./seen' attribute='text=\"pressed\"'/>"
      u"<Label name='seen' text='no'/><Item name='a' height='50'/><Item name='b' height='50' mouse='0'/>"
      u"</VListBox></VBox>");
  auto* seen = host_.FindAs<ILabel>(u"seen");
  Item(u"a")->SendEvent(EVENT_BUTTONDOWN, 0, 0, 0, 5, 30, 0);
  EXPECT_EQ(std::u16string(seen->GetText()), u"no") << "an item takes its own press";
  Item(u"b")->SendEvent(EVENT_BUTTONDOWN, 0, 0, 0, 5, 80, 0);
  EXPECT_EQ(std::u16string(seen->GetText()), u"pressed");
  EXPECT_FALSE(Item(u"b")->IsCaptured());
}

TEST_F(ListItemTest, ThePressOfADoubleClickLeavesTheItemAsItIs) {
  Item(u"a")->SendEvent(EVENT_INTERNAL_PRESS, 0, 0, 0, 5, 5, 0);
  EXPECT_EQ(Item(u"a")->GetState(), kStateNormal);
  EXPECT_FALSE(Item(u"a")->IsCaptured());
}

// In the caption band items and scroll bars take their clicks; the list's
// own background drags the window.
TEST(ListCaptionTest, ItemsAndBarsInTheCaptionBandTakeClicks) {
  RecordingSink sink;
  const Hwnd hwnd = OpenWindow(
      u"<Window size='300,200' caption='0,0,0,60'><VBox><HBox height='60'><HListBox name='tabs' width='200'>"
      u"<Item name='tab' width='100'/></HListBox><Control/>"
      u"<ScrollBar name='bar' width='16' height='60' halign='right'/></HBox><Control/></VBox></Window>",
      &sink);
  ASSERT_TRUE(hwnd);
  struct Case {
    const char* name;
    Point at;
    int expected;
  };
  const Case cases[] = {
      {"an item", {50, 30}, HTCLIENT},
      {"the list around it", {150, 30}, HTCAPTION},
      {"a scroll bar", {292, 30}, HTCLIENT},
      {"a plain control", {250, 30}, HTCAPTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(send_message(hwnd, WM_NCHITTEST, 0, point_to_lparam(c.at)), c.expected);
  }
  CloseAll();
}

}  // namespace
}  // namespace zuruva::testing
