// Virtual lists and tiles: how many item controls they make, which data
// indexes they bind where, and how they follow scrolling, refreshes,
// removal and the keys.
#include "zuruva/controls/virtual_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/virtual_tile_box.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/row_source.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

std::vector<int> Range(int first, int last) {
  std::vector<int> v(static_cast<size_t>(last - first + 1));
  std::iota(v.begin(), v.end(), first);
  return v;
}

// A vertical list 440 high (inner) of items 44 high in a window 300 × 600.
constexpr const char16_t* kRows =
    u"<VBox><VirtualVListBox name='rows' height='440' itemheight='44' vscrollbar='1'/><Control/></VBox>";

class VirtualListTest : public ::testing::Test {
 protected:
  VirtualList* Build(int64_t count, const char16_t* xml = kRows) {
    rows_ = std::make_unique<RowSource>(host_.sink(), u"rows", count);
    host_.Build(xml, Size{300, 600});
    rows_->ClearBinds();
    return List();
  }
  VirtualList* List() { return host_.FindAs<VirtualList>(u"rows"); }
  // The data index a control shows, by the text the last bind gave it.
  static std::u16string TextAt(VirtualList* list, int child) {
    return RowSource::TextOf(dynamic_cast<IControl*>(list->BoxBase::GetItemAt(child)));
  }
  void Key(uint32_t vk, int type = EVENT_KEYDOWN) {
    List()->SendEvent(type, vk, 0, static_cast<uint16_t>(vk), 0, 0, 0);
  }

  HostedWindow host_;
  std::unique_ptr<RowSource> rows_;
};

TEST_F(VirtualListTest, TwelveControlsServeTenThousandRowsAndBindTheRowsInView) {
  VirtualList* list = Build(10000);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCapacity(), 12) << "440 / 44 + 2";
  EXPECT_EQ(list->BoxBase::GetCount(), 12);
  EXPECT_EQ(list->GetScrollRange().cy, 10000 * 44 - 440);
  EXPECT_EQ(TextAt(list, 0), u"Row 0");
  EXPECT_EQ(TextAt(list, 11), u"Row 11");
  list->SetScrollPos(0, 4400);
  EXPECT_EQ(rows_->BoundIndexes(), Range(100, 111));
  ASSERT_NE(list->GetItemFor(100), nullptr);
  ASSERT_NE(list->GetItemFor(111), nullptr);
  EXPECT_EQ(list->GetItemFor(100)->GetPos(), (Rect{0, 4400, 300, 4444}));
  EXPECT_EQ(list->GetItemFor(111)->GetPos(), (Rect{0, 4884, 300, 4928}));
  EXPECT_EQ(list->GetItemFor(99), nullptr);
  EXPECT_EQ(rows_->made(), 12) << "scrolling makes nothing";
  host_.Paint();
  EXPECT_EQ(list->GetItemFor(100)->GetScrolledPos(), (Rect{0, 0, 300, 44})) << "shown at the top of the view";
}

TEST_F(VirtualListTest, TheCapacityFollowsTheItemExtent) {
  struct Case {
    const char* name;
    const char16_t* xml;
    int64_t count;
    int capacity;
    int controls;
  };
  const Case cases[] = {
      {"fewer rows than the capacity: a control each", kRows, 5, 12, 5},
      {"a child margin widens the stride",
       u"<VBox><VirtualVListBox name='rows' height='440' itemheight='40' childmargin='4' vscrollbar='1'/></VBox>",
       10000, 12, 12},
      {"item height 0: one control whatever the height",
       u"<VBox><VirtualVListBox name='rows' height='440' childmargin='4' vscrollbar='1'/></VBox>", 10000, 1, 1},
      {"no rows", kRows, 0, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    RowSource rows(host.sink(), u"rows", c.count);
    host.Build(c.xml, Size{300, 600});
    auto* list = host.FindAs<VirtualList>(u"rows");
    EXPECT_EQ(list->GetCapacity(), c.capacity);
    EXPECT_EQ(list->BoxBase::GetCount(), c.controls);
  }
}

TEST_F(VirtualListTest, FewRowsAreLaidOutAsAPlainList) {
  VirtualList* list = Build(5);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(list->GetItemFor(k), nullptr);
    EXPECT_EQ(list->GetItemFor(k), list->BoxBase::GetItemAt(k)) << "control k shows row k";
    EXPECT_EQ(list->GetItemFor(k)->GetPos(), (Rect{0, 44 * k, 300, 44 * k + 44}));
  }
  EXPECT_EQ(list->GetScrollRange().cy, 0);
}

TEST_F(VirtualListTest, AShrinkingCountDropsControlsFromTheFront) {
  VirtualList* list = Build(10000);
  std::vector<IControl*> controls;
  for (ControlBase* c : list->BoxBase::children())
    controls.push_back(dynamic_cast<IControl*>(c));
  rows_->set_count(3);
  dynamic_cast<IVirtualListBox*>(list)->Refresh(-1);
  EXPECT_EQ(rows_->released(), std::vector<IControl*>(controls.begin(), controls.begin() + 9));
  ASSERT_EQ(list->BoxBase::GetCount(), 3);
  EXPECT_EQ(rows_->BoundIndexes(), Range(0, 2));
  EXPECT_EQ(TextAt(list, 2), u"Row 2");
  host_.Paint();
  EXPECT_EQ(list->GetScrollRange().cy, 0);
}

TEST_F(VirtualListTest, RefreshOfOneIndexBindsOnlyTheControlShowingIt) {
  VirtualList* list = Build(10000);
  list->Refresh(7);
  ASSERT_EQ(rows_->BoundIndexes(), std::vector<int>{7});
  EXPECT_EQ(rows_->binds()[0].item, dynamic_cast<IControl*>(list->GetItemFor(7)));
  rows_->ClearBinds();
  list->Refresh(500);
  EXPECT_EQ(rows_->BoundIndexes(), std::vector<int>{}) << "not shown";
}

TEST_F(VirtualListTest, EnsureVisibleScrollsARowIntoViewFromEitherSide) {
  VirtualList* list = Build(10000);
  IListBox* face = dynamic_cast<IListBox*>(list);
  face->EnsureVisible(50);
  EXPECT_EQ(list->GetScrollPos().y, 51 * 44 - 440) << "below: its bottom at the bottom";
  face->EnsureVisible(10);
  EXPECT_EQ(list->GetScrollPos().y, 440) << "above: at the top";
  face->EnsureVisible(12);
  EXPECT_EQ(list->GetScrollPos().y, 440) << "in view already";
  face->EnsureVisible(10000);
  EXPECT_EQ(list->GetScrollPos().y, 440) << "past the data";
  EXPECT_EQ(TextAt(list, 0), u"Row 10");
}

// The selection is a data index: it moves on although its control has
// been scrolled away and bound to other rows.
TEST_F(VirtualListTest, ArrowKeysMoveTheSelectedRowIntoViewAndHomeAndEndGoToTheEnds) {
  VirtualList* list = Build(10000);
  Key(VK_UP);
  EXPECT_EQ(list->GetSelectedData(), 0) << "nothing selected: the first row";
  list->SetScrollPos(0, 440);
  list->SelectItem(list->BoxBase::GetItemIndex(list->GetItemFor(12)), false, false, false);
  ASSERT_EQ(list->GetSelectedData(), 12);
  Key(VK_DOWN);
  Key(VK_DOWN, EVENT_KEYUP);
  EXPECT_EQ(list->GetSelectedData(), 13);
  EXPECT_EQ(list->GetCurSel(), list->BoxBase::GetItemIndex(list->GetItemFor(13)));
  EXPECT_EQ(list->GetScrollPos().y, 440) << "in view already";
  for (int i = 0; i < 8; ++i)
    Key(VK_DOWN);
  EXPECT_EQ(list->GetSelectedData(), 21);
  EXPECT_EQ(list->GetScrollPos().y, 22 * 44 - 440) << "the row's bottom at the bottom";
  list->SetScrollPos(0, 4400);
  list->SelectItem(-1, false, false, false);  // as an owner does for a row scrolled away
  Key(VK_UP);
  EXPECT_EQ(list->GetSelectedData(), 20);
  EXPECT_EQ(list->GetScrollPos().y, 20 * 44) << "back up: at the top";
  EXPECT_EQ(list->GetCurSel(), list->BoxBase::GetItemIndex(list->GetItemFor(20)));
  Key(VK_END);
  EXPECT_EQ(list->GetScrollPos().y, 10000 * 44 - 440);
  EXPECT_EQ(rows_->BoundIndexes().back(), 9999);
  list->SelectItem(list->BoxBase::GetItemIndex(list->GetItemFor(9999)), false, false, false);
  Key(VK_DOWN);
  EXPECT_EQ(list->GetSelectedData(), 9999) << "past the end: stays";
  Key(VK_HOME);
  EXPECT_EQ(list->GetScrollPos().y, 0);
  dynamic_cast<IBox*>(list)->RemoveAll();
  EXPECT_EQ(list->GetSelectedData(), -1);
}

TEST_F(VirtualListTest, RemoveAllTellsTheApplicationLastFirstAndScrollsBack) {
  VirtualList* list = Build(10000);
  list->SetScrollPos(0, 4400);
  std::vector<IControl*> controls;
  for (ControlBase* c : list->BoxBase::children())
    controls.insert(controls.begin(), dynamic_cast<IControl*>(c));
  dynamic_cast<IBox*>(list)->RemoveAll();
  EXPECT_EQ(rows_->released(), controls);
  EXPECT_EQ(list->BoxBase::GetCount(), 0);
  EXPECT_EQ(list->GetVerticalScrollBar()->GetScrollPos(), 0);
  EXPECT_EQ(list->GetItemFor(100), nullptr);
}

TEST_F(VirtualListTest, WithoutAWindowOrItemsTheListStaysEmpty) {
  VirtualList loose(1);
  loose.Refresh(-1);
  EXPECT_EQ(loose.BoxBase::GetCount(), 0) << "no window: a count of 0";
  HostedWindow host;
  RowSource rows(host.sink(), u"rows", 10000);
  rows.set_make_items(false);
  host.Build(kRows, Size{300, 600});
  auto* list = host.FindAs<VirtualList>(u"rows");
  EXPECT_EQ(list->BoxBase::GetCount(), 0) << "a null answer adds nothing";
  list->SetScrollPos(0, 4400);
  EXPECT_EQ(list->GetScrollPos().y, 4400);
}

TEST_F(VirtualListTest, AHorizontalListScrollsSideways) {
  VirtualList* list = Build(
      1000, u"<VBox><VirtualHListBox name='rows' width='300' height='60' itemwidth='100' hscrollbar='1'/></VBox>");
  EXPECT_EQ(list->GetCapacity(), 5);
  EXPECT_EQ(list->GetScrollRange().cx, 1000 * 100 - 300);
  list->SetScrollPos(1000, 0);
  EXPECT_EQ(rows_->BoundIndexes(), Range(10, 14));
  ASSERT_NE(list->GetItemFor(10), nullptr);
  EXPECT_EQ(list->GetItemFor(10)->GetPos(), (Rect{1000, 0, 1100, 60}));
  Key(VK_END);
  EXPECT_EQ(list->GetScrollPos().x, 1000 * 100 - 300);
  Key(VK_HOME);
  EXPECT_EQ(list->GetScrollPos().x, 0);
  dynamic_cast<IListBox*>(list)->EnsureVisible(20);
  EXPECT_EQ(list->GetScrollPos().x, 21 * 100 - 300);
}

// Tiles 164 × 126 with a margin of 15 in a box 820 × 600.
constexpr const char16_t* kTiles =
    u"<VBox><VirtualTileBox name='rows' width='820' height='600' itemsize='164,126' childmargin='15' "
    u"vscrollbar='1'/></VBox>";

class VirtualTileBoxTest : public ::testing::Test {
 protected:
  VirtualTileBox* Build(int64_t count) {
    rows_ = std::make_unique<RowSource>(host_.sink(), u"rows", count);
    host_.Build(kTiles, Size{900, 700});
    rows_->ClearBinds();
    return host_.FindAs<VirtualTileBox>(u"rows");
  }

  HostedWindow host_;
  std::unique_ptr<RowSource> rows_;
};

TEST_F(VirtualTileBoxTest, FourColumnsAndSixRowsOfControls) {
  VirtualTileBox* tiles = Build(100);
  EXPECT_EQ(tiles->GetTileLayout()->GetColumns(), 4) << "820 / 179";
  EXPECT_EQ(tiles->GetCapacity(), 24) << "(600 / 141 + 2) × 4";
  EXPECT_EQ(tiles->BoxBase::GetCount(), 24);
  EXPECT_EQ(tiles->GetScrollRange().cy, 25 * 126 + 24 * 15 - 600);
  tiles->SetScrollPos(0, 1410);
  EXPECT_EQ(rows_->BoundIndexes(), Range(40, 63)) << "from row 10";
  ASSERT_NE(tiles->GetItemFor(41), nullptr);
  ASSERT_NE(tiles->GetItemFor(44), nullptr);
  EXPECT_EQ(tiles->GetItemFor(41)->GetPos(), (Rect{179, 1410, 343, 1536}));
  EXPECT_EQ(tiles->GetItemFor(44)->GetPos(), (Rect{0, 1551, 164, 1677})) << "the next row";
}

TEST_F(VirtualTileBoxTest, ControlsPastTheCountAreHidden) {
  VirtualTileBox* tiles = Build(100);
  rows_->set_count(7);
  tiles->NeedUpdate();
  host_.Paint();
  EXPECT_EQ(tiles->GetTileLayout()->GetContentHeight(-1), 2 * 126 + 15);
  EXPECT_TRUE(tiles->BoxBase::GetItemAt(6)->IsVisible());
  EXPECT_FALSE(tiles->BoxBase::GetItemAt(7)->IsVisible()) << "the eighth control";
  rows_->set_count(100);
  tiles->NeedUpdate();
  host_.Paint();
  EXPECT_TRUE(tiles->BoxBase::GetItemAt(7)->IsVisible()) << "shown again";
}

// The item's top is the top of its row: the content height it was once
// taken from left the first rows above the view.
TEST_F(VirtualTileBoxTest, EnsureVisibleBringsTheWholeRowIntoView) {
  struct Case {
    const char* name;
    int from;
    int index;
    int to;
  };
  const int end = 25 * 126 + 24 * 15 - 600;
  const Case cases[] = {
      {"the first item from the end", end, 0, 0},
      {"an item of the second row from the end", end, 5, 141},
      {"the last item from the top: its row ends at the bottom", 0, 99, end},
      {"an item in view stays", 1410, 45, 1410},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualTileBox* tiles = Build(100);
    tiles->SetScrollPos(0, c.from);
    dynamic_cast<IListBox*>(tiles)->EnsureVisible(c.index);
    EXPECT_EQ(tiles->GetScrollPos().y, c.to);
    EXPECT_NE(tiles->GetItemFor(c.index), nullptr) << "bound";
  }
}

TEST_F(VirtualTileBoxTest, UpAndDownMoveOneRowOfTilesAndStopAtTheEdges) {
  VirtualTileBox* tiles = Build(100);
  auto key = [tiles](uint32_t vk) { tiles->SendEvent(EVENT_KEYDOWN, vk, 0, static_cast<uint16_t>(vk), 0, 0, 0); };
  tiles->SelectItem(tiles->BoxBase::GetItemIndex(tiles->GetItemFor(1)), false, false, false);
  key(VK_UP);
  EXPECT_EQ(tiles->GetSelectedData(), 1) << "the first row: stays";
  for (int i = 0; i < 5; ++i)
    key(VK_DOWN);
  EXPECT_EQ(tiles->GetSelectedData(), 21);
  EXPECT_EQ(tiles->GetCurSel(), tiles->BoxBase::GetItemIndex(tiles->GetItemFor(21)));
  EXPECT_EQ(tiles->GetScrollPos().y, 6 * 141 - 15 - 600) << "row 5 ends at the bottom";
  tiles->SelectItem(tiles->BoxBase::GetItemIndex(tiles->GetItemFor(20)), false, false, false);
  tiles->SetScrollPos(0, 25 * 126 + 24 * 15 - 600);
  for (int i = 0; i < 20; ++i)
    key(VK_DOWN);
  EXPECT_EQ(tiles->GetSelectedData(), 96) << "the last row holds 96-99";
  key(VK_UP);
  EXPECT_EQ(tiles->GetSelectedData(), 92);
}

}  // namespace
}  // namespace zuruva::testing
