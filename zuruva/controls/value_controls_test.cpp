// The ring chart, the circle progress and the slider: their geometry and
// value tables, painting and input.
#include <gtest/gtest.h>

#include <cmath>

#include "zuruva/controls/circle_progress.h"
#include "zuruva/controls/ring_chart.h"
#include "zuruva/controls/slider.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/test_support.h"

namespace zuruva::testing {
namespace {

using Lines = std::vector<std::string>;

_Msg2 EventAt(int type, int x, int y, WParam wparam = 0) {
  _Msg2 msg;
  msg.type = type;
  msg.x = x;
  msg.y = y;
  msg.wparam = wparam;
  return msg;
}

// A point of the ring at `degrees` clockwise from 3 o'clock and `radius`
// from the centre of a chart laid at (0, 0, 100, 100).
Point OnRing(double degrees, double radius) {
  const double a = degrees * 3.14159265358979 / 180;
  return Point{static_cast<int>(std::lround(50 + radius * std::cos(a))),
               static_cast<int>(std::lround(50 + radius * std::sin(a)))};
}

class RingChartTest : public ::testing::Test {
 protected:
  RingChart* Build(const char16_t* attributes = u"") {
    std::u16string xml = u"<VBox><RingChart name='ring' width='100' height='100' colorlist='tc_red,tc_green,tc_blue' ";
    xml += attributes;
    xml += u"/></VBox>";
    host_.Build(xml.c_str());
    auto* ring = host_.FindAs<RingChart>(u"ring");
    ring->SetItem(1, 30);
    ring->SetItem(2, 0);
    ring->SetItem(3, 70);
    host_.Paint();
    host_.sink().Clear();
    return ring;
  }
  void Press(RingChart* ring, Point p) {
    _Msg2 down = EventAt(EVENT_BUTTONDOWN, p.x, p.y);
    down.sender_control = ring;
    ring->HandleEvent(&down);
    _Msg2 up = EventAt(EVENT_BUTTONUP, p.x, p.y);
    up.sender_control = ring;
    ring->HandleEvent(&up);
  }
  void Hover(RingChart* ring, Point p) {
    _Msg2 hover = EventAt(EVENT_MOUSEHOVER, p.x, p.y);
    hover.sender_control = ring;
    ring->HandleEvent(&hover);
  }

  HostedWindow host_;
};

TEST_F(RingChartTest, PositiveValuesGetArcsInProportion) {
  RingChart* ring = Build();
  const auto& segments = ring->model().segments();
  ASSERT_EQ(segments.size(), 2u) << "a zero value gets no arc";
  EXPECT_EQ(segments[0].id, 1);
  EXPECT_FLOAT_EQ(segments[0].sweep, 108);
  EXPECT_EQ(segments[1].id, 3);
  EXPECT_FLOAT_EQ(segments[1].sweep, 252);
  // Unselected arcs lie centred inside the selected band (45 .. 35).
  EXPECT_FLOAT_EQ(segments[0].outer, 45);
  EXPECT_FLOAT_EQ(segments[0].inner, 35);
}

TEST_F(RingChartTest, TheHitTestFollowsThePaintedAngles) {
  struct Case {
    const char* name;
    const char16_t* attributes;
    int select;
    Point point;
    int id;
  };
  const Case cases[] = {
      {"12 o'clock starts the first arc", u"", -1, OnRing(270, 40), 1},
      {"3 o'clock lies in the first arc", u"", -1, OnRing(0, 40), 1},
      {"10 degrees past 3 o'clock still the first", u"", -1, OnRing(10, 40), 1},
      {"30 degrees past 3 o'clock is the second", u"", -1, OnRing(30, 40), 3},
      {"6 o'clock is the second", u"", -1, OnRing(90, 40), 3},
      {"the centre hits nothing", u"", -1, Point{50, 50}, -1},
      {"the hole hits nothing", u"", -1, OnRing(90, 20), -1},
      {"outside the ring hits nothing", u"", -1, Point{2, 2}, -1},
      {"the outer edge of an unselected arc is short of the selected band", u"", -1, OnRing(90, 48), -1},
      {"a selected arc reaches the outer edge", u"", 3, OnRing(90, 48), 3},
      {"a selected arc reaches into the wider band", u"", 3, OnRing(90, 32), 3},
      {"counter-clockwise: 3 o'clock is the second arc", u"clockwise='0'", -1, OnRing(0, 40), 3},
      {"counter-clockwise: 9 o'clock is the first arc", u"clockwise='0'", -1, OnRing(200, 40), 1},
      {"start at 3 o'clock: 6 o'clock is the first arc", u"startangle='0'", -1, OnRing(90, 40), 1},
      {"a start angle past one turn is clamped", u"startangle='400'", -1, OnRing(10, 40), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RingChart* ring = Build(c.attributes);
    if (c.select != -1) {
      ring->SelectItem(c.select, false);
      host_.Paint();
    }
    EXPECT_EQ(ring->HitTest(c.point), c.id);
  }
}

TEST_F(RingChartTest, PaintsEachArcInItsColour) {
  Build();
  const Point first = OnRing(300, 40);
  const Point second = OnRing(90, 40);
  EXPECT_EQ(host_.At(first.x, first.y), kRed);
  EXPECT_EQ(host_.At(second.x, second.y), kGreen) << "the second drawn arc takes the second colour";
  EXPECT_EQ(host_.At(50, 50) >> 24, 0u);
}

TEST_F(RingChartTest, APressSelectsAndASecondPressClears) {
  RingChart* ring = Build();
  Press(ring, OnRing(90, 40));
  EXPECT_EQ(ring->model().selected, 3);
  Press(ring, Point{2, 2});
  EXPECT_EQ(ring->model().selected, 3) << "a press outside every arc changes nothing";
  Press(ring, OnRing(90, 40));
  EXPECT_EQ(ring->model().selected, -1);
  std::vector<LParam> selections;
  for (const SeenEvent& e : host_.sink().events()) {
    if (e.type == EVENT_SELECT)
      selections.push_back(e.lparam);
  }
  EXPECT_EQ(selections, (std::vector<LParam>{3, -1}));
}

TEST_F(RingChartTest, TheToolTipFollowsTheHoveredArc) {
  RingChart* ring = Build(u"tooltiptext='share' hottooltiptext='chosen'");
  ring->SelectItem(3, false);
  host_.Paint();
  Hover(ring, OnRing(90, 40));
  EXPECT_EQ(std::u16string(ring->GetToolTip()), u"chosen");
  Hover(ring, OnRing(300, 40));
  EXPECT_EQ(std::u16string(ring->GetToolTip()), u"share");
  Hover(ring, Point{50, 50});
  EXPECT_EQ(std::u16string(ring->GetToolTip()), u"");
}

TEST_F(RingChartTest, AnInertChartIgnoresPressAndHover) {
  RingChart* ring = Build(u"Interactable='0'");
  Press(ring, OnRing(90, 40));
  Hover(ring, OnRing(90, 40));
  EXPECT_EQ(ring->model().selected, -1);
  EXPECT_EQ(ring->model().hover, -1);
  EXPECT_TRUE(host_.sink().events().empty());
}

TEST_F(RingChartTest, RemovingKeepsTheOrderAndMinusOneClearsAll) {
  RingChart* ring = Build();
  ring->SetItem(4, 5);
  ring->SelectItem(3, false);
  ring->RemoveItem(3);
  ASSERT_EQ(ring->model().items().size(), 3u);
  EXPECT_EQ(ring->model().items()[0].id, 1);
  EXPECT_EQ(ring->model().items()[2].id, 4);
  EXPECT_EQ(ring->model().selected, 3) << "a single removal keeps the selection";
  ring->RemoveItem(-1);
  EXPECT_TRUE(ring->model().items().empty());
  EXPECT_EQ(ring->model().selected, -1);
}

TEST(CircleProgressTest, TheRingLiesInTheSquareAroundTheCentre) {
  struct Case {
    const char* name;
    Rect pos;
    int circle_width;
    int indicator_width;
    Rect square;
    double arc_x, arc_y, arc_size;
  };
  const Case cases[] = {
      {"100 by 60, pen 6", {0, 0, 100, 60}, 6, 0, {20, 0, 80, 60}, 24, 4, 52},
      {"an indicator insets by half its width", {0, 0, 100, 60}, 6, 20, {20, 0, 80, 60}, 31, 11, 38},
      {"an odd size truncates", {10, 10, 61, 41}, 1, 0, {20, 10, 51, 41}, 21.5, 11.5, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CircleGeometry g = GetCircleGeometry(c.pos, c.circle_width, c.indicator_width);
    EXPECT_EQ(g.square, c.square);
    EXPECT_DOUBLE_EQ(g.arc_x, c.arc_x);
    EXPECT_DOUBLE_EQ(g.arc_y, c.arc_y);
    EXPECT_DOUBLE_EQ(g.arc_size, c.arc_size);
  }
}

TEST(CircleProgressTest, TheSweepFollowsTheValue) {
  struct Case {
    const char* name;
    const char16_t* attributes;
    double sweep;
  };
  const Case cases[] = {
      {"a quarter clockwise", u"value='25'", 90},
      {"a quarter counter-clockwise", u"value='25' clockwise='0'", -90},
      {"beyond the maximum a full turn", u"value='150'", 360},
      {"an offset range", u"min='50' max='150' value='100'", 180},
      {"an empty range does not divide by zero", u"min='10' max='10' value='10'", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    std::u16string xml = u"<VBox><CircleProgress name='c' width='100' height='60' ";
    xml += c.attributes;
    xml += u"/></VBox>";
    host.Build(xml.c_str());
    EXPECT_DOUBLE_EQ(host.FindAs<CircleProgress>(u"c")->GetSweep(), c.sweep);
  }
}

TEST(CircleProgressTest, PaintsTheArcOverTheBackgroundRing) {
  struct Case {
    const char* name;
    const char16_t* attributes;
    ARGB three, six, nine;
  };
  const Case cases[] = {
      {"clockwise quarter: 12 to 3 o'clock", u"", kRed, kBlue, kBlue},
      {"counter-clockwise quarter: 12 to 9 o'clock", u"clockwise='0'", kBlue, kBlue, kRed},
      {"not circular: no ring", u"circular='0'", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    std::u16string xml =
        u"<VBox><CircleProgress name='c' width='100' height='60' circlewidth='6' value='25' bgcolor='tc_blue' "
        u"fgcolor='tc_red' ";
    xml += c.attributes;
    xml += u"/></VBox>";
    host.Build(xml.c_str());
    // The ring's centre line has a radius of 26 about (50, 30); the
    // points at 3 and 9 o'clock lie just above the quarter's end.
    EXPECT_EQ(host.At(76, 26), c.three);
    EXPECT_EQ(host.At(50, 56), c.six);
    EXPECT_EQ(host.At(24, 26), c.nine);
  }
}

TEST(CircleProgressTest, AGradientRunsFromTopToBottom) {
  HostedWindow host;
  host.Build(
      u"<VBox><CircleProgress name='c' width='60' height='60' circlewidth='6' value='100' fgcolor='tc_red' "
      u"gradientcolor='tc_blue'/></VBox>");
  // The end colour's share rises 0, 0.4, 0.6, 1 at 0, 0.2, 0.8, 1 of the
  // height: mostly red at the top, even at the sides, mostly blue below.
  const ARGB top = host.At(30, 4);
  EXPECT_GT(RedOf(top), 200);
  EXPECT_LT(BlueOf(top), 55);
  const ARGB side = host.At(4, 30);
  EXPECT_NEAR(RedOf(side), 128, 20);
  EXPECT_NEAR(BlueOf(side), 128, 20);
  EXPECT_GT(BlueOf(host.At(30, 56)), 200);
  host.FindAs<CircleProgress>(u"c")->SetAttribute(u"gradientcolor", u"none");
  host.Paint();
  EXPECT_EQ(host.At(30, 56), kRed) << "gradient colour 0 leaves the plain colour";
}

TEST(CircleProgressTest, TheIndicatorSitsOnTheRingAndTurnsWithTheValue) {
  const std::string marker = TestSkinDir() + "/resources/themes/image/default/marker.png";  // red, 8 x 8
  const std::u16string path(marker.begin(), marker.end());
  HostedWindow host;
  host.Build(u"<VBox bkcolor='tc_white'><CircleProgress name='c' width='60' height='60' value='0'/></VBox>");
  auto* c = host.FindAs<CircleProgress>(u"c");
  c->SetAttribute(u"indicator", path.c_str());
  ASSERT_TRUE(c->HasIndicator());
  host.Paint();
  // The ring is inset by half the picture: its top point is (30, 5).
  EXPECT_EQ(host.At(30, 5), kRed);
  c->SetValue(25);
  host.Paint();
  EXPECT_EQ(host.At(30, 5), 0xFFFFFFFFu);
  EXPECT_EQ(host.At(55, 30), kRed) << "a quarter turn brings it to 3 o'clock";
  c->ReleaseImages();
  EXPECT_FALSE(c->HasIndicator());
  c->SetAttribute(u"indicator", path.c_str());
  EXPECT_FALSE(c->HasIndicator()) << "the same path does not load it again";
  c->SetAttribute(u"indicator", u"no_such_file.png");
  EXPECT_FALSE(c->HasIndicator());
}

class SliderTest : public ::testing::Test {
 protected:
  Slider* Build(const char16_t* attributes) {
    std::u16string xml = u"<VBox><Slider name='s' ";
    xml += attributes;
    xml += u"/></VBox>";
    host_.Build(xml.c_str(), Size{300, 300});
    return host_.FindAs<Slider>(u"s");
  }
  void Send(Slider* s, int type, int x, int y, WParam wparam = 0) {
    _Msg2 msg = EventAt(type, x, y, wparam);
    s->DoEvent(&msg);
  }
  std::vector<WParam> Causes() {
    std::vector<WParam> causes;
    for (const SeenEvent& e : host_.sink().events()) {
      if (e.type == EVENT_VALUECHANGE)
        causes.push_back(e.wparam);
    }
    return causes;
  }

  HostedWindow host_;
};

TEST_F(SliderTest, TheThumbAndTheFillFollowTheValue) {
  struct Case {
    const char* name;
    const char16_t* attributes;
    Rect thumb;
    Rect filled;
  };
  const Case cases[] = {
      {"horizontal, half way", u"width='200' height='20' value='50'", {95, 5, 105, 15}, {0, 0, 100, 20}},
      {"horizontal, at the minimum", u"width='200' height='20' value='0'", {0, 5, 10, 15}, {0, 0, 5, 20}},
      {"horizontal, at the maximum", u"width='200' height='20' value='100'", {190, 5, 200, 15}, {0, 0, 195, 20}},
      {"vertical, the maximum at the top",
       u"hor='0' width='20' height='200' value='75'",
       {5, 47, 15, 57},
       {0, 53, 20, 200}},
      {"a bigger thumb", u"width='200' height='20' value='50' thumbsize='20,16'", {90, 2, 110, 18}, {0, 0, 100, 20}},
      {"an empty range does not divide by zero",
       u"width='200' height='20' min='5' max='5' value='5'",
       {0, 5, 10, 15},
       {0, 0, 5, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slider* s = Build(c.attributes);
    EXPECT_EQ(s->GetThumbRect(), c.thumb);
    Rect filled;
    s->GetProgressRect(&filled);
    EXPECT_EQ(filled, c.filled);
  }
}

TEST_F(SliderTest, APointGivesTheValue) {
  struct Case {
    const char* name;
    const char16_t* attributes;
    Point point;
    double value;
  };
  const Case cases[] = {
      {"near the left end the minimum", u"width='200' height='20'", {3, 10}, 0},
      {"near the right end the maximum", u"width='200' height='20'", {196, 10}, 100},
      {"the middle half way", u"width='200' height='20'", {100, 10}, 50},
      {"not rounded to the step", u"width='200' height='20' step='10'", {101, 10}, 100.0 * 96 / 190},
      {"vertical: the top is the maximum", u"hor='0' width='20' height='200'", {10, 3}, 100},
      {"vertical: the bottom is the minimum", u"hor='0' width='20' height='200'", {10, 197}, 0},
      {"vertical: a quarter up", u"hor='0' width='20' height='200'", {10, 148}, 100.0 * 47 / 190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slider* s = Build(c.attributes);
    EXPECT_DOUBLE_EQ(s->ValueAt(c.point), c.value);
  }
}

TEST_F(SliderTest, DraggingTheThumbChangesTheValueAndReportsEachStep) {
  Slider* s = Build(u"width='200' height='20' value='50'");
  Send(s, EVENT_MOUSEMOVE, 100, 10);
  EXPECT_EQ(s->GetThumbState(), kStateHot);
  Send(s, EVENT_BUTTONDOWN, 100, 10);
  EXPECT_EQ(s->GetThumbState(), kStatePushed);
  EXPECT_TRUE(s->IsCaptured());
  Send(s, EVENT_MOUSEMOVE, 150, 10);
  EXPECT_DOUBLE_EQ(s->GetValue(), 100.0 * 145 / 190);
  Send(s, EVENT_BUTTONUP, 196, 10);
  EXPECT_DOUBLE_EQ(s->GetValue(), 100);
  EXPECT_FALSE(s->IsCaptured());
  EXPECT_EQ(s->GetThumbState(), kStateNormal);
  EXPECT_EQ(Causes(), (std::vector<WParam>{EVENT_MOUSEMOVE, EVENT_BUTTONUP}));
}

TEST_F(SliderTest, AClickBesideTheThumbMovesTheValueThere) {
  Slider* s = Build(u"width='200' height='20' value='50'");
  Send(s, EVENT_BUTTONDOWN, 3, 10);
  EXPECT_FALSE(s->IsCaptured()) << "a press outside the thumb does not capture";
  Send(s, EVENT_MOUSEMOVE, 30, 10);
  EXPECT_DOUBLE_EQ(s->GetValue(), 50) << "moving without a capture changes nothing";
  Send(s, EVENT_BUTTONUP, 3, 10);
  EXPECT_DOUBLE_EQ(s->GetValue(), 0);
  EXPECT_EQ(Causes(), (std::vector<WParam>{EVENT_BUTTONUP}));
}

TEST_F(SliderTest, TheWheelStepsBeyondTheRangeUntilThePaintClampsIt) {
  Slider* s = Build(u"width='200' height='20' step='5' value='98'");
  Send(s, EVENT_SCROLLWHEEL, 0, 0, 1);
  EXPECT_DOUBLE_EQ(s->GetValue(), 103);
  EXPECT_EQ(Causes(), (std::vector<WParam>{EVENT_SCROLLWHEEL}));
  host_.Paint();
  EXPECT_DOUBLE_EQ(s->GetValue(), 100);
  Send(s, EVENT_SCROLLWHEEL, 0, 0, static_cast<WParam>(-1));
  EXPECT_DOUBLE_EQ(s->GetValue(), 95);
}

TEST_F(SliderTest, AContextMenuRequestRaisesNoMenuEvent) {
  Slider* s = Build(u"width='200' height='20'");
  Send(s, EVENT_INTERNAL_CONTEXTMENU, 100, 10);
  EXPECT_TRUE(host_.sink().events().empty());
}

TEST_F(SliderTest, PaintsTheFillInsideThePaddingAndTheThumbInItsStateColour) {
  Slider* s = Build(
      u"width='200' height='20' value='50' progresscolor='tc_blue' progressbarpadding='0,8,0,8' "
      u"thumbnormalcolor='tc_red' thumbhotcolor='tc_green'");
  EXPECT_EQ(host_.At(50, 10), kBlue);
  EXPECT_EQ(host_.At(50, 4) >> 24, 0u) << "the padding stays clear";
  EXPECT_EQ(host_.At(150, 10) >> 24, 0u) << "the fill ends at the thumb's centre";
  EXPECT_EQ(host_.At(100, 6), kRed);
  Send(s, EVENT_MOUSEMOVE, 100, 10);
  host_.Paint();
  EXPECT_EQ(host_.At(100, 6), kGreen);
  Send(s, EVENT_BUTTONDOWN, 100, 10);
  host_.Paint();
  EXPECT_EQ(host_.At(100, 6), kGreen) << "pushed falls back to hot";
}

TEST_F(SliderTest, TheThumbSizeIsReadAndSetUnscaled) {
  Slider* s = Build(u"width='200' height='20' thumbsize='12,14'");
  Size size;
  static_cast<ISlider*>(s)->GetThumbSize(&size);
  EXPECT_EQ(size, (Size{12, 14}));
  const Size bigger{20, 20};
  static_cast<ISlider*>(s)->SetThumbSize(&bigger);
  static_cast<ISlider*>(s)->SetThumbSize(nullptr);
  static_cast<ISlider*>(s)->GetThumbSize(&size);
  EXPECT_EQ(size, bigger);
}

}  // namespace
}  // namespace zuruva::testing
