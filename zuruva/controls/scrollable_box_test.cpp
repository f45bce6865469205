// Scrollable boxes: ranges from placement, hold-end, scrolling by the wheel,
// keys and touch, the scroll events, and the scrolled painting and hit
// tests.
#include "zuruva/controls/scrollable_box_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/list_templates.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/core/layout.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva::testing {
namespace {

using Lines = std::vector<std::string>;

// A scrollable box as such: no layout tag makes one (list boxes, which take
// some keys for their selection, and the rich edit build on it).
class TestScrollBox final : public ScrollBoxT<TestScrollBox, IScrollBox, ScrollableBoxBase> {};

ControlBase* Block(int width, int height, const char16_t* name = nullptr, const char16_t* color = nullptr) {
  auto* block = new ControlBase();
  block->SetWidth(width, false);
  block->SetHeight(height, false);
  if (name != nullptr)
    block->SetName(name);
  if (color != nullptr)
    block->SetBkColor(color);
  return block;
}

// In a window 300 wide: a box 200 high above a filler, with the attributes
// given and a vertical layout (and bar) holding `blocks` blocks 100 high, the first
// red and named "c0".
ScrollableBoxBase* MakeBox(HostedWindow& host, int blocks,
                           std::vector<std::pair<const char16_t*, const char16_t*>> attributes = {},
                           bool horizontal = false) {
  auto* root = dynamic_cast<BoxBase*>(host.Build(u"<VBox><Control name='filler'/></VBox>"));
  ScrollableBoxBase* box = new TestScrollBox();
  if (horizontal)
    box->SetLayout(std::make_unique<HLayout>(box));
  else
    box->SetLayout(std::make_unique<VLayout>(box));
  box->SetName(u"box");
  box->SetHeight(200, false);
  if (!horizontal)
    box->SetAttribute(u"vscrollbar", u"1");
  for (const auto& [name, value] : attributes)
    box->SetAttribute(name, value);
  for (int i = 0; i < blocks; ++i)
    box->Add(i == 0 ? Block(kSizeStretch, 100, u"c0", u"tc_red") : Block(kSizeStretch, 100));
  root->AddAt(box, 0);
  host.Paint();
  host.sink().Clear();
  return box;
}

void AddBlock(ScrollableBoxBase* box) { box->Add(Block(kSizeStretch, 100)); }

TEST(ScrollableBoxTest, TheRangeIsWhatTheContentHasBeyondTheView) {
  HostedWindow host;
  ScrollableBoxBase* box = MakeBox(host, 2);
  EXPECT_EQ(box->GetScrollRange(), (Size{0, 0})) << "content that fits";
  EXPECT_FALSE(box->GetVerticalScrollBar()->IsVisible());
  box->SetScrollPos(0, 50);
  EXPECT_EQ(box->GetScrollPos(), (Point{0, 0})) << "nothing to scroll";
  AddBlock(box);
  host.Paint();
  EXPECT_EQ(box->GetScrollRange(), (Size{0, 100}));
  EXPECT_EQ(box->GetScrollPos(), (Point{0, 0}));
  box->SetScrollPos(0, 100);
  box->RemoveAt(2);
  host.Paint();
  EXPECT_EQ(box->GetScrollRange(), (Size{0, 0})) << "fits again";
  EXPECT_EQ(box->GetScrollPos(), (Point{0, 0}));
}

TEST(ScrollableBoxTest, ABarThatDoesNotFloatTakesItsRoomFromTheContent) {
  for (const bool floating : {true, false}) {
    SCOPED_TRACE(floating ? "floating" : "beside the content");
    HostedWindow host;
    MakeBox(host, 3, {{u"scrollbarfloat", floating ? u"1" : u"0"}});
    EXPECT_EQ(host.Find(u"c0")->GetPosWidth(), floating ? 300 : 284);
  }
}

TEST(ScrollableBoxTest, HoldEndKeepsAViewAtTheBottomThere) {
  struct Case {
    const char* name;
    int scrolled_to;
    int after_growth;
  };
  const Case cases[] = {
      {"at the bottom the view follows the new bottom", 100, 200},
      {"elsewhere the view stays", 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    ScrollableBoxBase* box = MakeBox(host, 3, {{u"holdend", u"1"}});
    box->SetScrollPos(0, c.scrolled_to);
    AddBlock(box);
    host.Paint();
    EXPECT_EQ(box->GetScrollRange().cy, 200);
    EXPECT_EQ(box->GetScrollPos().y, c.after_growth);
  }
}

TEST(ScrollableBoxTest, TheWheelMovesALineOrTheDeltaWhenThatIsSmaller) {
  struct Case {
    const char* name;
    const char16_t* unit;
    intptr_t delta;
    int from;
    int to;
  };
  const Case cases[] = {
      {"a notch of 120 with unit 30 scrolls 30", u"30", -120, 100, 130},
      {"up by the same notch", u"30", 120, 100, 70},
      {"a delta of 15 scrolls 15", u"30", -15, 100, 115},
      {"unit 0 means 20", u"0", -120, 100, 120},
      {"clamped at the bottom", u"30", -120, 290, 300},
      {"clamped at the top", u"30", 120, 10, 0},
      // Notches a fast wheel brought within one frame come as one delta.
      {"three notches together scroll three lines", u"30", -360, 100, 190},
      {"four up together", u"30", 480, 200, 80},
      {"many together stop at the bottom", u"30", -2400, 100, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    ScrollableBoxBase* box = MakeBox(host, 5, {{u"vscrollunit", c.unit}});
    box->SetScrollPos(0, c.from);
    host.sink().Clear();
    host.Find(u"c0")->SendEvent(EVENT_SCROLLWHEEL, static_cast<WParam>(c.delta), 0, 0, 10, 10, 0);
    EXPECT_EQ(box->GetScrollPos().y, c.to);
    EXPECT_EQ(host.Lines({EVENT_SCROLLCHANGE}).size(), 1u) << "one move";
  }
}

TEST(ScrollableBoxTest, KeysScrollByLinePageAndToTheEnds) {
  struct Case {
    const char* name;
    uint32_t key;
    int from;
    int to;
  };
  const Case cases[] = {
      {"Down a line", vq::win::VK_DOWN, 0, 30},
      {"Up a line", vq::win::VK_UP, 100, 70},
      {"Page Down a view", vq::win::VK_NEXT, 0, 200},
      {"Page Up a view", vq::win::VK_PRIOR, 250, 50},
      {"End", vq::win::VK_END, 0, 300},
      {"Home", vq::win::VK_HOME, 250, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    ScrollableBoxBase* box = MakeBox(host, 5);
    box->SetScrollPos(0, c.from);
    box->SendEvent(EVENT_KEYDOWN, c.key, 0, static_cast<uint16_t>(c.key), 0, 0, 0);
    EXPECT_EQ(box->GetScrollPos().y, c.to);
  }
}

TEST(ScrollableBoxTest, WithBothBarsTheKeysAndTheWheelScrollOnlyVertically) {
  HostedWindow host;
  ScrollableBoxBase* box = MakeBox(host, 0, {{u"vscrollbar", u"1"}, {u"hscrollbar", u"1"}});
  box->Add(Block(600, 500));
  host.Paint();
  ASSERT_EQ(box->GetScrollRange(), (Size{300, 300}));
  box->SendEvent(EVENT_KEYDOWN, vq::win::VK_DOWN, 0, vq::win::VK_DOWN, 0, 0, 0);
  box->SendEvent(EVENT_SCROLLWHEEL, static_cast<WParam>(-120), 0, 0, 10, 10, 0);
  box->SendEvent(EVENT_KEYDOWN, vq::win::VK_RIGHT, 0, vq::win::VK_RIGHT, 0, 0, 0);
  EXPECT_EQ(box->GetScrollPos(), (Point{0, 60}));
  box->SendEvent(EVENT_KEYDOWN, vq::win::VK_NEXT, 0, vq::win::VK_NEXT, 0, 0, 0);
  EXPECT_EQ(box->GetScrollPos(), (Point{0, 244})) << "a page is the view less the horizontal bar";
}

TEST(ScrollableBoxTest, OnlyTheHorizontalBarMakesTheKeysScrollSideways) {
  HostedWindow host;
  ScrollableBoxBase* box = MakeBox(host, 0, {{u"hscrollbar", u"1"}}, true);
  box->Add(Block(700, kSizeStretch));
  host.Paint();
  ASSERT_EQ(box->GetScrollRange(), (Size{400, 0}));
  box->SendEvent(EVENT_KEYDOWN, vq::win::VK_DOWN, 0, vq::win::VK_DOWN, 0, 0, 0);
  EXPECT_EQ(box->GetScrollPos().x, 30) << "Down scrolls right";
  box->SendEvent(EVENT_SCROLLWHEEL, static_cast<WParam>(-15), 0, 0, 10, 10, 0);
  EXPECT_EQ(box->GetScrollPos().x, 60) << "the wheel always moves a whole line sideways";
  box->SendEvent(EVENT_KEYDOWN, vq::win::VK_END, 0, vq::win::VK_END, 0, 0, 0);
  EXPECT_EQ(box->GetScrollPos().x, 400);
  EXPECT_EQ(box->GetHorizontalScrollBar()->GetScrolledPos(), box->GetHorizontalScrollBar()->GetPos())
      << "the bar of a box scrolling sideways does not scroll with the content";
}

TEST(ScrollableBoxTest, ScrollChangeTellsWhichAxisMoved) {
  HostedWindow host;
  ScrollableBoxBase* box = MakeBox(host, 0, {{u"vscrollbar", u"1"}, {u"hscrollbar", u"1"}});
  box->Add(Block(600, 500));
  host.Paint();
  host.sink().Clear();
  box->SetScrollPos(0, -5);
  EXPECT_EQ(host.Lines({EVENT_SCROLLCHANGE}), Lines{}) << "clamped to 0: nothing moved";
  box->SetScrollPos(10, 20);
  box->SetScrollPosX(40);
  box->SetScrollPosY(20);
  std::vector<std::pair<WParam, LParam>> moved;
  for (const SeenEvent& e : host.sink().events()) {
    if (e.type == EVENT_SCROLLCHANGE)
      moved.emplace_back(e.wparam, e.lparam);
  }
  EXPECT_EQ(moved, (std::vector<std::pair<WParam, LParam>>{{1, 1}, {0, 1}})) << "(vertical, horizontal) moved";
}

TEST(ScrollableBoxTest, ATouchDragScrollsAgainstTheFinger) {
  HostedWindow host;
  ScrollableBoxBase* box = MakeBox(host, 5);
  box->SetScrollPos(0, 100);
  box->SendEvent(EVENT_TOUCHDOWN, 0, 0, 0, 50, 150, 0);
  box->SendEvent(EVENT_TOUCHMOVE, 0, 0, 0, 50, 110, 0);
  EXPECT_EQ(box->GetScrollPos().y, 140) << "the finger moved up 40";
  box->SendEvent(EVENT_TOUCHMOVE, 0, 0, 0, 50, 120, 0);
  EXPECT_EQ(box->GetScrollPos().y, 130);
  box->SendEvent(EVENT_TOUCHUP, 0, 0, 0, 50, 120, 0);
  box->SendEvent(EVENT_TOUCHMOVE, 0, 0, 0, 50, 20, 0);
  EXPECT_EQ(box->GetScrollPos().y, 130) << "no drag after the finger lifted";
}

TEST(ScrollableBoxTest, ThePaintAndTheHitTestsFollowTheScrollPosition) {
  HostedWindow host;
  ScrollableBoxBase* box = MakeBox(host, 5, {{u"padding", u"0,10,0,10"}});
  ControlBase* red = host.Find(u"c0");
  ASSERT_EQ(red->GetPos(), (Rect{0, 10, 300, 110}));
  EXPECT_EQ(host.At(150, 60), kRed);
  box->SetScrollPos(0, 60);
  host.Paint();
  EXPECT_EQ(red->GetPos(), (Rect{0, 10, 300, 110})) << "children keep their layout positions";
  EXPECT_EQ(red->GetScrolledPos(), (Rect{0, -50, 300, 50}));
  EXPECT_EQ(host.At(150, 40), kRed);
  EXPECT_NE(host.At(150, 5), kRed) << "clipped to the content inside the padding";
  EXPECT_EQ(host.window().FindControlAtPoint(Point{150, 40}), red);
  EXPECT_NE(host.window().FindControlAtPoint(Point{150, 60}), red);
}

TEST(ScrollableBoxTest, DisablingAnAxisDeletesItsBar) {
  HostedWindow host;
  ScrollableBoxBase* box = MakeBox(host, 5);
  box->SetScrollPos(0, 100);
  box->SetAttribute(u"vscrollbar", u"0");
  EXPECT_EQ(box->GetVerticalScrollBar(), nullptr);
  EXPECT_EQ(box->GetScrollPos(), (Point{0, 0}));
  host.Paint();
  EXPECT_EQ(host.At(150, 50), kRed);
}

}  // namespace
}  // namespace zuruva::testing
