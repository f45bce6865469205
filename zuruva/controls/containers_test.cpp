// The progress bar, the tab box and the child box.
#include <gtest/gtest.h>

#include "zuruva/controls/buttons.h"
#include "zuruva/controls/tab_box.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/test_support.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using Lines = std::vector<std::string>;

class HostedTest : public ::testing::Test {
 protected:
  ControlBase* Build(const char16_t* xml, Size client = Size{300, 200}) {
    client_ = client;
    window_.InitRender();
    ControlBase* root = BuildText(xml, &window_);
    window_.AttachRoot(root);
    Paint();
    sink_.Clear();
    return root;
  }
  void Paint() { window_.LayoutAndPaint(client_); }
  ControlBase* Find(const char16_t* name) const { return window_.FindControl(name); }
  ARGB At(int x, int y) { return ColorAt(*window_.GetRender(), x, y); }

  RecordingSink sink_;
  Window window_{&sink_};
  Size client_;
};

using ProgressTest = HostedTest;

TEST_F(ProgressTest, FillsInProportionAndClampsWhenPainted) {
  Build(
      u"<VBox bkcolor='tc_white'><Progress name='p' width='148' height='10' progresscolor='tc_red' value='150'/>"
      u"</VBox>");
  auto* p = dynamic_cast<Progress*>(Find(u"p"));
  EXPECT_EQ(p->GetValue(), 100) << "clamped and stored by the paint";
  EXPECT_EQ(At(147, 5), kRed);
  p->SetValue(50);
  EXPECT_EQ(p->GetValue(), 50);
  Paint();
  Rect filled;
  p->GetProgressRect(&filled);
  EXPECT_EQ(filled, (Rect{0, 0, 74, 10}));
  EXPECT_EQ(At(73, 5), kRed);
  EXPECT_EQ(At(74, 5), 0xFFFFFFFFu);
}

TEST_F(ProgressTest, AVerticalBarFillsFromTheBottom) {
  Build(u"<VBox><Progress name='p' hor='0' width='20' height='100' progresscolor='tc_blue' value='25'/></VBox>");
  EXPECT_EQ(At(10, 75), kBlue);
  EXPECT_EQ(At(10, 74), 0u);
}

TEST_F(ProgressTest, AnEmptyRangeIsRepairedAtPaint) {
  Build(u"<VBox><Progress name='p' width='100' height='10' min='10' max='5' value='3' progresscolor='tc_red'/></VBox>");
  auto* p = dynamic_cast<Progress*>(Find(u"p"));
  EXPECT_EQ(p->GetMax(), 11);
  EXPECT_EQ(p->GetValue(), 10);
  EXPECT_EQ(At(1, 5), 0u) << "at the minimum nothing is filled";
}

class TabBoxTest : public HostedTest {
 protected:
  TabBox* Tabs() { return dynamic_cast<TabBox*>(Find(u"tabs")); }
  // The shown page's name, and whether the hidden ones ignore the mouse.
  std::u16string Shown() {
    std::u16string shown;
    for (int i = 0; i < Tabs()->GetCount(); ++i) {
      ControlBase* page = Tabs()->BoxBase::GetItemAt(i);
      if (page->IsVisible())
        shown += page->name();
      else
        EXPECT_FALSE(page->IsMouseEnabled()) << "hidden page " << i;
    }
    return shown;
  }
};

constexpr const char16_t* kThreePages =
    u"<VBox><TabBox name='tabs'><Control name='p0'/><Control name='p1'/><Control name='p2'/></TabBox></VBox>";

TEST_F(TabBoxTest, SelectsThePageOfTheLayoutOnceInitialised) {
  window_.InitRender();
  window_.AttachRoot(
      BuildText(u"<VBox><TabBox name='tabs' selectedid='1'><Control name='p0'/><Control name='p1'/><Control name='p2'/>"
                u"</TabBox></VBox>",
                &window_));
  EXPECT_EQ(Tabs()->GetCurSel(), 1);
  EXPECT_EQ(Shown(), u"p1");
  ASSERT_EQ(sink_.Lines({EVENT_SELECT}), (Lines{"40 tabs"}));
  EXPECT_EQ(sink_.events().back().wparam, 1u);
  EXPECT_EQ(sink_.events().back().lparam, 0);
}

TEST_F(TabBoxTest, SelectingByIndexControlOrNameAndNotTwice) {
  Build(kThreePages);
  EXPECT_EQ(Shown(), u"p0");
  EXPECT_TRUE(Tabs()->SelectItem(u"P2"));
  EXPECT_EQ(Shown(), u"p2");
  EXPECT_TRUE(Tabs()->SelectItem(2));
  EXPECT_TRUE(Tabs()->SelectItem(dynamic_cast<IControl*>(Find(u"p1"))));
  EXPECT_FALSE(Tabs()->SelectItem(3));
  EXPECT_FALSE(Tabs()->SelectItem(u"tabs")) << "not a page";
  EXPECT_EQ(Tabs()->GetCurSel(), 1);
  EXPECT_EQ(sink_.Lines({EVENT_SELECT}), (Lines{"40 tabs", "40 tabs"})) << "selecting the current page sends nothing";
}

TEST_F(TabBoxTest, RemovingAndInsertingPagesKeepsACurrentPageWithoutEvents) {
  struct Case {
    const char* name;
    int select;
    std::function<void(TabBox*)> change;
    int current;
    std::u16string shown;
  };
  const Case cases[] = {
      {"removing the current page 2 shows page 0", 2, [](TabBox* t) { t->RemoveAt(2); }, 0, u"p0"},
      {"removing page 0 before the current page 2", 2, [](TabBox* t) { t->RemoveAt(0); }, 1, u"p2"},
      {"inserting at 0 keeps the shown page", 1,
       [](TabBox* t) { t->AddAt(BuildText(u"<Control name='new'/>", nullptr), 0); }, 2, u"p1"},
      {"removing every page", 1, [](TabBox* t) { t->RemoveAll(); }, -1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(kThreePages);
    Tabs()->SelectItem(c.select);
    sink_.Clear();
    c.change(Tabs());
    EXPECT_EQ(Tabs()->GetCurSel(), c.current);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(sink_.Lines({EVENT_SELECT}), Lines{});
  }
}

TEST_F(TabBoxTest, AHiddenTabBoxTakesNoFirstPage) {
  Build(u"<VBox><TabBox name='tabs' visible='0'/></VBox>");
  Tabs()->Add(BuildText(u"<Control name='late'/>", nullptr));
  EXPECT_EQ(Tabs()->GetCurSel(), -1);
  EXPECT_TRUE(Tabs()->SelectItem(0));
  EXPECT_EQ(Tabs()->GetCurSel(), 0);
}

TEST_F(TabBoxTest, TheFocusDoesNotStayOnAHiddenPage) {
  Build(
      u"<VBox><TabBox name='tabs'><HBox name='p0'><Button name='b0' text='0'/></HBox>"
      u"<HBox name='p1'><Button name='b1' text='1'/></HBox></TabBox></VBox>");
  window_.SetFocusControl(Find(u"b0"));
  Tabs()->SelectItem(1);
  EXPECT_EQ(window_.GetFocusControl(), nullptr);
  EXPECT_EQ(sink_.Lines({EVENT_SETFOCUS, EVENT_KILLFOCUS, EVENT_SELECT}), (Lines{"33 b0", "34 b0", "40 tabs"}));
}

using ChildBoxTest = HostedTest;

TEST_F(ChildBoxTest, TakesItsLayoutOnceAndStaysEmptyWithoutOne) {
  Build(
      u"<VBox><HBox><ChildBox name='child' xmlfile=\"&lt;VBox name='inner'&gt;&lt;Label name='deep' text='x'/&gt;"
      u"&lt;/VBox&gt;\"/></HBox><ChildBox name='missing' xmlfile='xml\\Test\\Nowhere.xml'/></VBox>");
  auto* child = dynamic_cast<BoxBase*>(Find(u"child"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetCount(), 1) << "one copy, although the tree was attached level by level";
  EXPECT_NE(Find(u"deep"), nullptr) << "its names join the window";
  EXPECT_EQ(dynamic_cast<BoxBase*>(Find(u"missing"))->GetCount(), 0);
}

}  // namespace
}  // namespace zuruva::testing
