// The scroll bar: thumb geometry, its attributes, paging and dragging, the
// repeat of a held press and its place in a box's focus and hover.
#include "zuruva/controls/scroll_bar.h"

#include <gtest/gtest.h>

#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/scrollable_box_base.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using vq::win::MouseButton;

TEST(ScrollBarTest, TheThumbShowsTheVisibleShareOfTheContent) {
  struct Case {
    const char* name;
    bool horizontal;
    Rect bar;
    int64_t range;
    int64_t position;
    Rect thumb;
  };
  const Case cases[] = {
      {"track 300, range 600, position 300: 100 long at T+100", false, {0, 0, 16, 300}, 600, 300, {0, 100, 16, 200}},
      {"the same bar lying across", true, {0, 0, 300, 16}, 600, 300, {100, 0, 200, 16}},
      {"range 0 fills the track", false, {0, 10, 16, 310}, 0, 0, {0, 10, 16, 310}},
      {"a length of 8 is raised to the minimum 30", false, {0, 0, 16, 300}, 10000, 0, {0, 0, 16, 30}},
      {"at the end the thumb ends at the bottom", false, {0, 0, 16, 300}, 10000, 10000, {0, 270, 16, 300}},
      {"a track no longer than the bar is wide has no thumb", false, {0, 0, 16, 16}, 600, 0, {}},
      {"64-bit ranges keep the thumb in the track",
       false,
       {0, 0, 16, 300},
       int64_t{1} << 40,
       int64_t{1} << 39,
       {0, 135, 16, 165}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollBar bar;
    bar.SetHorizontal(c.horizontal);
    bar.SetScrollRange(c.range);
    bar.SetScrollPos(c.position);
    bar.SetPos(c.bar);
    EXPECT_EQ(bar.GetThumbRect(), c.thumb);
  }
}

TEST(ScrollBarTest, AttributesClampTheRangeAndPosition) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char16_t*, const char16_t*>> attributes;
    int64_t range;
    int64_t position;
    bool visible;
  };
  const Case cases[] = {
      {"a value above the range stores the range", {{u"value", u"500"}}, 100, 100, true},
      {"a negative range stores 0 and hides the bar", {{u"range", u"-5"}}, 0, 0, false},
      {"a smaller range pulls the position back", {{u"value", u"80"}, {u"range", u"50"}}, 50, 50, true},
      {"a negative value stores 0", {{u"value", u"-3"}}, 100, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollBar bar;
    for (const auto& [name, value] : c.attributes)
      EXPECT_TRUE(bar.SetAttribute(name, value));
    EXPECT_EQ(bar.GetScrollRange(), c.range);
    EXPECT_EQ(bar.GetScrollPos(), c.position);
    EXPECT_EQ(bar.IsVisible(), c.visible);
  }
}

TEST(ScrollBarTest, HorizontalMovesOnlyTheDefaultCrossSize) {
  ScrollBar plain;
  plain.SetAttribute(u"hor", u"1");
  EXPECT_EQ((Size{plain.GetWidth(), plain.GetHeight()}), (Size{0, 16}));
  ScrollBar sized;
  sized.SetAttribute(u"height", u"6");
  sized.SetAttribute(u"hor", u"1");
  EXPECT_EQ((Size{sized.GetWidth(), sized.GetHeight()}), (Size{16, 6})) << "a size the skin set stays";
}

// A standalone bar pages itself by its own length and tells nobody.
TEST(ScrollBarTest, AStandaloneBarPagesByItsLength) {
  HostedWindow host;
  host.Build(u"<VBox><ScrollBar name='bar' range='1000' height='100' width='16'/></VBox>");
  auto* bar = host.FindAs<ScrollBar>(u"bar");
  ASSERT_NE(bar, nullptr);
  const Rect thumb = bar->GetThumbRect();
  ASSERT_EQ(thumb, (Rect{0, 0, 16, 30}));
  auto press = [bar](int y) {
    bar->SendEvent(EVENT_BUTTONDOWN, 0, 0, 0, 8, y, 0);
    bar->SendEvent(EVENT_BUTTONUP, 0, 0, 0, 8, y, 0);
  };
  press(80);
  EXPECT_EQ(bar->GetScrollPos(), 100);
  press(80);
  EXPECT_EQ(bar->GetScrollPos(), 200);
  press(1);
  EXPECT_EQ(bar->GetScrollPos(), 100);
  EXPECT_EQ(host.Lines({EVENT_SCROLLCHANGE}), std::vector<std::string>{});
}

// A window on the test desktop at (0, 0): a list 200 high holding 1000
// pixels of content beside a bar that does not hide (range 800).
class ScrollBarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd_ = OpenWindow(
        u"<Window size='300,200'><VListBox name='box' vscrollbar='1' vscrollbarstyle='autohidescroll=\"0\"'>"
        u"<Control height='200'/><Control height='200'/><Control height='200'/><Control height='200'/>"
        u"<Control height='200'/></VListBox></Window>",
        &sink_);
    ASSERT_TRUE(hwnd_);
    box_ = dynamic_cast<ScrollableBoxBase*>(WindowOf(hwnd_)->FindControl(u"box"));
    ASSERT_NE(box_, nullptr);
    bar_ = box_->GetVerticalScrollBar();
    ASSERT_EQ(box_->GetScrollRange().cy, 800);
    ASSERT_TRUE(bar_->IsVisible()) << "a bar that does not hide shows with its range";
  }
  void TearDown() override { CloseAll(); }
  int Y() const { return box_->GetScrollPos().y; }
  static vq::win::Point ScreenPoint(int x, int y) { return vq::win::Point{x, y}; }

  RecordingSink sink_;
  Hwnd hwnd_;
  ScrollableBoxBase* box_ = nullptr;
  ScrollBar* bar_ = nullptr;
};

TEST_F(ScrollBarWindowTest, AHeldPressOnTheTrackRepeatsUntilTheThumbReachesTheCursor) {
  ASSERT_EQ(bar_->GetThumbRect(), (Rect{284, 0, 300, 40}));
  const vq::win::Point below_thumb = ScreenPoint(292, 190);
  MoveTo(below_thumb);
  TestDesktop().mouse_down(MouseButton::left, below_thumb);
  Pump();
  EXPECT_EQ(Y(), 200) << "one page at the press";
  std::vector<int> seen{Y()};
  int first_repeat_ms = -1;
  for (int ms = 1; ms <= 1000; ++ms) {
    RunFor(1);
    if (Y() != seen.back()) {
      seen.push_back(Y());
      if (first_repeat_ms < 0)
        first_repeat_ms = ms;
    }
  }
  EXPECT_GE(first_repeat_ms, 300) << "the repeat waits about 300 ms";
  EXPECT_LT(first_repeat_ms, 450);
  EXPECT_EQ(seen, (std::vector<int>{200, 400, 600, 800})) << "a page a tick until the thumb lies under the cursor";
  TestDesktop().mouse_up(MouseButton::left, below_thumb);
  Pump();
  RunFor(200);
  EXPECT_EQ(Y(), 800);
}

TEST_F(ScrollBarWindowTest, ADragIsAppliedAtTheNextTick) {
  const vq::win::Point on_thumb = ScreenPoint(292, 20);
  MoveTo(on_thumb);
  TestDesktop().mouse_down(MouseButton::left, on_thumb);
  Pump();
  EXPECT_EQ(bar_->GetThumbState(), kStatePushed);
  MoveTo(ScreenPoint(292, 60));
  EXPECT_EQ(Y(), 0) << "nothing moves before the timer";
  RunFor(100);
  EXPECT_EQ(Y(), 40 * 800 / 160) << "40 pixels of the 160 the thumb can travel";
  TestDesktop().mouse_up(MouseButton::left, ScreenPoint(292, 60));
  Pump();
  EXPECT_EQ(bar_->GetThumbState(), kStateHot) << "released over the bar";
  RunFor(200);
  EXPECT_EQ(Y(), 200);
}

TEST_F(ScrollBarWindowTest, AKeyWhileTheBarHasTheFocusScrollsItsBox) {
  WindowOf(hwnd_)->SetFocusControl(bar_);
  ASSERT_EQ(WindowOf(hwnd_)->GetFocusControl(), bar_);
  PressKey(vq::win::VK_NEXT);
  EXPECT_EQ(Y(), 200);
  bar_->SetFocus();
  EXPECT_EQ(WindowOf(hwnd_)->GetFocusControl(), box_) << "asked to take the focus, a bar gives it to its box";
}

// Bars that hide themselves show while the mouse is over the box.
class AutoHideTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
  RecordingSink sink_;
};

TEST_F(AutoHideTest, TheBarFollowsTheMouseAndHidesWhenADragEndsOutside) {
  const Hwnd hwnd = OpenWindow(
      u"<Window size='300,240'><VBox><VListBox name='box' height='200' vscrollbar='1'>"
      u"<Control height='600'/></VListBox><Control name='below'/></VBox></Window>",
      &sink_);
  ASSERT_TRUE(hwnd);
  auto* box = dynamic_cast<ScrollableBoxBase*>(WindowOf(hwnd)->FindControl(u"box"));
  ScrollBar* bar = box->GetVerticalScrollBar();
  EXPECT_FALSE(bar->IsVisible()) << "hidden until the mouse comes";
  MoveTo(vq::win::Point{100, 100});
  EXPECT_TRUE(bar->IsVisible());
  MoveTo(vq::win::Point{100, 220});
  EXPECT_FALSE(bar->IsVisible()) << "gone with the mouse";
  MoveTo(vq::win::Point{100, 100});
  const vq::win::Point on_thumb{292, 10};
  MoveTo(on_thumb);
  TestDesktop().mouse_down(MouseButton::left, on_thumb);
  Pump();
  TestDesktop().mouse_move(vq::win::Point{292, 230});
  Pump();
  EXPECT_TRUE(bar->IsVisible()) << "a dragged bar stays";
  TestDesktop().mouse_up(MouseButton::left, vq::win::Point{292, 230});
  Pump();
  EXPECT_FALSE(bar->IsVisible()) << "released outside the box";
}

}  // namespace
}  // namespace zuruva::testing
