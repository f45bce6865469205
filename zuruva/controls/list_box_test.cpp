// List boxes: the one selection through selecting, the keys, the wheel and
// the list operations, and scrolling items into view.
#include "zuruva/controls/list_box_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva::testing {
namespace {

using Lines = std::vector<std::string>;
using namespace vq::win;

// Six items 50 high, i0 to i5, in a list 200 high.
constexpr const char16_t* kSix =
    u"<VBox><VListBox name='list' height='200' vscrollbar='1'>"
    u"<Item name='i0' height='50'/><Item name='i1' height='50'/><Item name='i2' height='50'/>"
    u"<Item name='i3' height='50'/><Item name='i4' height='50'/><Item name='i5' height='50'/>"
    u"</VListBox><Control/></VBox>";

class ListBoxTest : public ::testing::Test {
 protected:
  ListBoxBase* Build(const char16_t* xml = kSix) {
    host_.Build(xml);
    return List();
  }
  ListBoxBase* List() { return host_.FindAs<ListBoxBase>(u"list"); }
  IListBox* Public() { return host_.FindAs<IListBox>(u"list"); }
  ListContainerElement* Item(int index) { return dynamic_cast<ListContainerElement*>(List()->GetItemAt(index)); }
  void Key(uint32_t vk) { List()->SendEvent(EVENT_KEYDOWN, vk, 0, static_cast<uint16_t>(vk), 0, 0, 0); }
  Lines Selection() const { return host_.Lines({EVENT_SELECT, EVENT_UNSELECT}); }
  // The wparam and lparam of the list's last "select".
  std::pair<WParam, LParam> LastSelect() {
    std::pair<WParam, LParam> last{99, 99};
    for (const SeenEvent& e : host_.sink().events()) {
      if (e.type == EVENT_SELECT && e.name == u"list")
        last = {e.wparam, e.lparam};
    }
    return last;
  }
  void Forget() { host_.sink().Clear(); }

  HostedWindow host_;
};

TEST_F(ListBoxTest, SelectingTheSelectedItemAgainUnselectsItFirst) {
  Build();
  EXPECT_TRUE(Public()->SelectItem(2, false, true, true));
  EXPECT_EQ(Selection(), (Lines{"40 i2", "40 list"}));
  EXPECT_EQ(LastSelect(), (std::pair<WParam, LParam>{2, -1}));
  Forget();
  EXPECT_TRUE(Public()->SelectItem(2, false, true, true));
  EXPECT_EQ(Selection(), (Lines{"41 i2", "40 i2", "40 list"}));
  Forget();
  EXPECT_TRUE(Public()->SelectItem(4, false, false, true));
  EXPECT_EQ(Selection(), (Lines{"41 i2"})) << "the old item hears it even when nobody is told";
  EXPECT_TRUE(Item(4)->selected());
  EXPECT_FALSE(Item(2)->selected());
}

TEST_F(ListBoxTest, ASelectionThatFailsLeavesNothingSelected) {
  struct Case {
    const char* name;
    std::function<void(ListBoxBase*)> prepare;
    int index;
  };
  const Case cases[] = {
      {"a negative index clears", [](ListBoxBase*) {}, -1},
      {"no item there", [](ListBoxBase*) {}, 6},
      {"a hidden item", [](ListBoxBase* l) { l->GetItemAt(3)->SetVisible(false); }, 3},
      {"a disabled item", [](ListBoxBase* l) { l->GetItemAt(3)->SetEnabled(false); }, 3},
      {"a child that is no item", [](ListBoxBase* l) { l->Add(new ControlBase()); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListBoxBase* list = Build();
    Public()->SelectItem(1, false, true, true);
    c.prepare(list);
    Forget();
    EXPECT_FALSE(Public()->SelectItem(c.index, false, true, true));
    EXPECT_EQ(Public()->GetCurSel(), -1);
    EXPECT_EQ(Selection(), (Lines{"41 i1"}));
    EXPECT_FALSE(Item(1)->selected());
  }
}

TEST_F(ListBoxTest, TheKeysMoveTheSelectionOverSelectableItems) {
  struct Case {
    const char* name;
    int disabled;
    int from;
    uint32_t key;
    int to;
  };
  const Case cases[] = {
      {"Down skips a disabled item", 3, 2, VK_DOWN, 4},
      {"Up skips it too", 3, 4, VK_UP, 2},
      {"Down on the last item selects it again", -1, 5, VK_DOWN, 5},
      {"Up on the first item selects it again", -1, 0, VK_UP, 0},
      {"Home", -1, 4, VK_HOME, 0},
      {"End", -1, 1, VK_END, 5},
      {"End when the last item is disabled clears the selection", 5, 1, VK_END, -1},
      {"Home when the first is disabled takes the first selectable", 0, 4, VK_HOME, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    Public()->SelectItem(c.from, false, false, false);
    if (c.disabled >= 0)
      List()->GetItemAt(c.disabled)->SetEnabled(false);
    Key(c.key);
    EXPECT_EQ(Public()->GetCurSel(), c.to);
    if (c.to >= 0) {
      EXPECT_EQ(host_.window().GetFocusControl(), List()->GetItemAt(c.to)) << "the keys take the focus along";
    }
  }
}

TEST_F(ListBoxTest, TheKeysScrollTheSelectedItemIntoView) {
  ListBoxBase* list = Build();
  Public()->SelectItem(3, false, false, false);
  Key(VK_DOWN);
  EXPECT_EQ(list->GetScrollPos().y, 50) << "i4 (200..250) ends at the bottom of the view";
  Key(VK_HOME);
  EXPECT_EQ(list->GetScrollPos().y, 0);
  Key(VK_NEXT);
  EXPECT_EQ(list->GetScrollPos().y, 100) << "the page keys scroll without selecting";
  EXPECT_EQ(Public()->GetCurSel(), 0);
}

TEST_F(ListBoxTest, WithScrollSelectTheWheelMovesTheSelection) {
  ListBoxBase* list = Build();
  list->SetAttribute(u"scrollselect", u"1");
  Public()->SelectItem(2, false, false, false);
  Item(0)->SendEvent(EVENT_SCROLLWHEEL, 120, 0, 0, 5, 5, 0);
  EXPECT_EQ(Public()->GetCurSel(), 1) << "one notch up: the previous item";
  Item(0)->SendEvent(EVENT_SCROLLWHEEL, static_cast<WParam>(-120), 0, 0, 5, 5, 0);
  Item(0)->SendEvent(EVENT_SCROLLWHEEL, static_cast<WParam>(-120), 0, 0, 5, 5, 0);
  EXPECT_EQ(Public()->GetCurSel(), 3);
  EXPECT_EQ(list->GetScrollPos().y, 0) << "the selection was in view";
}

TEST_F(ListBoxTest, RemovingItemsKeepsTheSelectionOnTheRightItem) {
  struct Case {
    const char* name;
    int selected;
    int removed;
    int now;
    Lines events;
    std::pair<WParam, LParam> select;
  };
  const Case cases[] = {
      {"removing the selected 3 of 6 selects the one that followed (3/2)",
       3,
       3,
       3,
       Lines{"41 i2", "40 i4", "40 list"},
       {3, 2}},
      {"removing an item before the selection", 4, 1, 3, Lines{}, {99, 99}},
      {"removing an item after it", 1, 4, 1, Lines{}, {99, 99}},
      {"removing the selected last item selects the one before", 5, 5, 4, Lines{"41 i4", "40 i4", "40 list"}, {4, 4}},
      {"removing the selected first item selects the next", 0, 0, 0, Lines{"40 i1", "40 list"}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    Public()->SelectItem(c.selected, false, false, false);
    Forget();
    EXPECT_TRUE(Public()->RemoveAt(c.removed));
    EXPECT_EQ(Public()->GetCurSel(), c.now);
    EXPECT_EQ(Selection(), c.events);
    EXPECT_EQ(LastSelect(), c.select);
    for (int i = 0; i < List()->GetCount(); ++i)
      EXPECT_EQ(Item(i)->GetIndex(), i) << "renumbered";
  }
}

TEST_F(ListBoxTest, InsertingAndMovingItemsRenumbersThemAndTheSelectionFollows) {
  ListBoxBase* list = Build();
  Public()->SelectItem(2, false, false, false);
  auto* fresh = new ListContainerElement();
  EXPECT_TRUE(Public()->AddAt(fresh, 1));
  EXPECT_EQ(fresh->GetOwner(), list);
  EXPECT_EQ(Public()->GetCurSel(), 3);
  std::unique_ptr<ControlBase> stray(new ListContainerElement());
  EXPECT_FALSE(Public()->AddAt(dynamic_cast<IControl*>(stray.get()), 99)) << "past the end";
  EXPECT_TRUE(list->SetItemIndex(Item(3), 0));
  EXPECT_EQ(Public()->GetCurSel(), 0);
  EXPECT_EQ(Item(0)->name(), u"i2");
  EXPECT_FALSE(list->SetItemIndex(Item(1), 7));
  for (int i = 0; i < list->GetCount(); ++i)
    EXPECT_EQ(Item(i)->GetIndex(), i);
  Public()->RemoveAll();
  EXPECT_EQ(Public()->GetCurSel(), -1);
}

TEST_F(ListBoxTest, AnItemSelectedBeforeItWasPlacedScrollsIntoViewAfterThePaint) {
  ListBoxBase* list = Build();
  ControlBase* late = new ListContainerElement();
  late->SetHeight(50, false);
  list->Add(late);
  EXPECT_TRUE(late->GetPos().empty());
  EXPECT_TRUE(Public()->SelectItem(6, false, false, true));
  EXPECT_EQ(list->GetScrollPos().y, 0) << "nothing to scroll to yet";
  host_.Paint();
  EXPECT_EQ(list->GetScrollPos().y, 150);
}

TEST_F(ListBoxTest, ScrollingAnItemToTheTopAndFindingTheFirstInView) {
  ListBoxBase* list = Build();
  EXPECT_TRUE(list->ScrollItemToTop(u"i2"));
  EXPECT_EQ(list->GetScrollPos().y, 100);
  EXPECT_EQ(list->GetFirstVisibleItem(), list->GetItemAt(1)) << "i1 ends where the view starts";
  list->SetScrollPos(0, 40);
  EXPECT_EQ(list->GetFirstVisibleItem(), list->GetItemAt(0));
  EXPECT_TRUE(list->ScrollItemToTop(u"i5"));
  EXPECT_EQ(list->GetScrollPos().y, 100) << "no further than the end";
  EXPECT_FALSE(list->ScrollItemToTop(u"I3")) << "names compare exactly";
  EXPECT_FALSE(list->ScrollItemToTop(u"nobody"));
  Public()->EnsureVisible(0);
  EXPECT_EQ(list->GetScrollPos().y, 0);
}

TEST_F(ListBoxTest, AListInsideAnItemBringsThatItemIntoViewInTheOuterList) {
  Build(
      u"<VBox><VListBox name='outer' height='100' vscrollbar='1'><Item height='100'/>"
      u"<Item name='holder' height='100'><VListBox name='list' vscrollbar='1'>"
      u"<Item name='i0' height='60'/><Item name='i1' height='60'/></VListBox></Item></VListBox></VBox>");
  auto* outer = host_.FindAs<ListBoxBase>(u"outer");
  EXPECT_TRUE(Public()->SelectItem(0, false, false, true));
  EXPECT_EQ(List()->GetScrollPos().y, 0) << "fits the inner view";
  EXPECT_EQ(outer->GetScrollPos().y, 60) << "the outer list shows the selected item of the holder";
}

// A tile box has no bars of its own: it grows with its tiles and a
// scrollable box around it scrolls it.
TEST_F(ListBoxTest, ATileBoxTakesTheHeightOfItsRowsInsideAScrollingList) {
  Build(
      u"<VBox><VListBox name='outer' height='200' vscrollbar='1'><TileBox name='list' height='auto' "
      u"itemsize='100,100'/></VListBox></VBox>");
  auto* outer = host_.FindAs<ListBoxBase>(u"outer");
  auto add_tiles = [this](int n) {
    for (int i = 0; i < n; ++i) {
      ControlBase* tile = new ListContainerElement();
      tile->SetWidth(100, false);
      tile->SetHeight(100, false);
      List()->Add(tile);
    }
    host_.Paint();
  };
  add_tiles(9);
  EXPECT_EQ(List()->GetPosHeight(), 300) << "three rows of three";
  EXPECT_EQ(outer->GetScrollRange().cy, 100);
  EXPECT_EQ(List()->GetItemAt(4)->GetPos(), (Rect{100, 100, 200, 200}));
  add_tiles(1);
  EXPECT_EQ(List()->GetPosHeight(), 400);
  EXPECT_EQ(outer->GetScrollRange().cy, 200);
  EXPECT_EQ(List()->GetScrollRange(), (Size{0, 0}));
}

}  // namespace
}  // namespace zuruva::testing
