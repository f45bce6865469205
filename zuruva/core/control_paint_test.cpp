#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zuruva/controls/basic_controls.h"
#include "zuruva/core/layout.h"
#include "zuruva/testing/recording_render.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/test_support.h"

namespace zuruva {
namespace {

using testing::ColorAt;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::RecordingRender;

constexpr const char16_t* kButton = u"file='../../image/default/button.png'";
constexpr Rect kEverywhere{-1000, -1000, 1000, 1000};

template <typename T = ControlBase>
std::unique_ptr<T> Make(const Rect& pos, std::initializer_list<std::pair<const char16_t*, const char16_t*>> attrs) {
  auto control = std::make_unique<T>();
  for (const auto& [name, value] : attrs)
    control->SetAttribute(name, value);
  control->SetPos(pos);
  return control;
}

RecordingRender Record(ControlBase& control) {
  RecordingRender render;
  control.DoPaint(&render, kEverywhere);
  return render;
}

TEST(ControlPaintTest, StepsRunInTheirFixedOrderWithTheBorderLast) {
  auto label = Make<Label>(Rect{0, 0, 60, 20}, {{u"bkcolor", u"tc_red"},
                                                {u"bkimage", kButton},
                                                {u"normalcolor", u"tc_green"},
                                                {u"normalimage", kButton},
                                                {u"text", u"Hi"},
                                                {u"bordercolor", u"tc_blue"},
                                                {u"bordersize", u"1"},
                                                {u"normalbordercolor", u"tc_black"}});
  const RecordingRender r = Record(*label);
  EXPECT_EQ(r.Ops(), (std::vector<std::string>{"FillRect", "DrawImage", "FillRectByName", "DrawImage", "DrawText",
                                               "DrawRoundRect", "DrawRoundRectByName"}));
}

TEST(ControlPaintTest, BordersOfASquareWithHalfItsSideAsRadiusAreCircles) {
  struct Case {
    const char* name;
    Rect pos;
    const char16_t* round;
    const char* outline;
    const char* border;
  } cases[] = {
      {"all radii half the side", Rect{0, 0, 40, 40}, u"20,20,20,20", "DrawEllipse", "DrawEllipseByName"},
      {"one radius less", Rect{0, 0, 40, 40}, u"19,20,20,20", "DrawRoundRect", "DrawRoundRectByName"},
      {"not square", Rect{0, 0, 40, 30}, u"20,20,20,20", "DrawRoundRect", "DrawRoundRectByName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = Make(c.pos, {{u"borderround", c.round},
                                {u"bordersize", u"1"},
                                {u"bordercolor", u"tc_red"},
                                {u"normalbordercolor", u"tc_blue"}});
    EXPECT_EQ(Record(*control).Ops(), (std::vector<std::string>{c.outline, c.border}));
  }
}

TEST(ControlPaintTest, AControlAsThickAsItsBorderIsASeparatorLine) {
  for (const Rect pos : {Rect{0, 10, 50, 11}, Rect{10, 0, 11, 50}}) {
    SCOPED_TRACE(pos.width());
    auto line = Make(pos, {{u"bordersize", u"1"}, {u"bordercolor", u"tc_red"}, {u"borderdashstyle", u"style='1'"}});
    const RecordingRender r = Record(*line);
    ASSERT_EQ(r.Ops(), (std::vector<std::string>{"DrawStyledLine"}));
    EXPECT_EQ(r.calls[0].rect, pos);
    EXPECT_EQ(r.calls[0].mode, 1) << "the dash style travels with it";
  }
  auto window = testing::NewWindow();
  auto* root = new Box();
  auto* rule = new Control();
  for (const auto& [name, value] :
       {std::pair{u"height", u"1"}, {u"bordersize", u"1"}, {u"bordercolor", u"tc_red"}, {u"valign", u"center"}})
    rule->SetAttribute(name, value);
  root->Add(rule);
  window->AttachRoot(root);
  window->LayoutAndPaint(Size{30, 9});
  EXPECT_EQ(ColorAt(*window->GetRender(), 15, 4), kRed) << "the line lies on the control's only row";
  EXPECT_EQ(ColorAt(*window->GetRender(), 15, 3), 0u);
  EXPECT_EQ(ColorAt(*window->GetRender(), 15, 5), 0u);
}

TEST(ControlPaintTest, BackgroundColourForms) {
  struct Case {
    const char* name;
    const char16_t* bkcolor;
    std::vector<std::string> ops;
    Rect rect;
  } cases[] = {
      {"a known name", u"tc_red", {"FillRect"}, Rect{10, 10, 60, 40}},
      {"an unknown name paints nothing", u"no_such_colour", {}, Rect{}},
      {"a gradient", u"color1='tc_red' color2='tc_blue' mode='1'", {"FillGradientByName"}, Rect{10, 10, 60, 40}},
      {"padding wins over dest",
       u"color='tc_red' dest='0,0,5,5' padding='2,3,4,5'",
       {"FillRect"},
       Rect{12, 13, 56, 35}},
      {"dest moves with the control", u"color='tc_red' dest='1,2,6,8'", {"FillRect"}, Rect{11, 12, 16, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = Make(Rect{10, 10, 60, 40}, {{u"bkcolor", c.bkcolor}});
    const RecordingRender r = Record(*control);
    ASSERT_EQ(r.Ops(), c.ops);
    if (!r.calls.empty()) {
      EXPECT_EQ(r.calls[0].rect, c.rect);
    }
  }
  auto gradient = Make(Rect{0, 0, 5, 5}, {{u"bkcolor", u"color1='tc_red' color2='tc_blue' mode='1'"}});
  const RecordingRender r = Record(*gradient);
  EXPECT_EQ(r.calls[0].name, u"tc_red|tc_blue");
  EXPECT_EQ(r.calls[0].mode, 1);
}

TEST(ControlPaintTest, StatesFallBackToTheEntriesThatAreSet) {
  struct Case {
    const char16_t* state;
    const char16_t* colour;
    Rect image_dest;
    int fade;
  } cases[] = {
      {u"0", u"tc_red", Rect{0, 0, 10, 10}, 255},
      {u"1", u"tc_green", Rect{0, 0, 20, 20}, 100},
      {u"2", u"tc_green", Rect{0, 0, 20, 20}, 255},  // the hot image stands in at full fade
      {u"3", u"tc_red", Rect{0, 0, 10, 10}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state[0] - u'0');
    auto control =
        Make(Rect{0, 0, 40, 40}, {{u"normalcolor", u"tc_red"},
                                  {u"hotcolor", u"tc_green"},
                                  {u"normalimage", u"file='../../image/default/button.png' dest='0,0,10,10'"},
                                  {u"hotimage", u"file='../../image/default/button.png' dest='0,0,20,20' fade='100'"},
                                  {u"state", c.state}});
    const RecordingRender r = Record(*control);
    ASSERT_EQ(r.Ops(), (std::vector<std::string>{"FillRectByName", "DrawImage"}));
    EXPECT_EQ(r.calls[0].name, c.colour);
    EXPECT_EQ(r.calls[1].rect, c.image_dest);
    EXPECT_EQ(r.calls[1].fade, c.fade);
  }
}

TEST(ControlPaintTest, ABackgroundImageThatCannotLoadIsDroppedOnItsFirstPaint) {
  auto control = Make(Rect{0, 0, 20, 20}, {{u"bkimage", u"file='no_such.png' corner='1,1,1,1'"}});
  EXPECT_EQ(control->GetBkImage(), u"file='no_such.png' corner='1,1,1,1'");
  EXPECT_TRUE(Record(*control).calls.empty());
  EXPECT_EQ(control->GetBkImage(), u"") << "not tried again";
  EXPECT_TRUE(control->bk_image().file.empty());
}

TEST(ControlPaintTest, TheRenderOffsetShiftsTheContentInsideItsClip) {
  auto window = testing::NewWindow();
  auto* root = new Box();
  auto* shifted = new Control();
  for (const auto& [name, value] : {std::pair{u"width", u"20"}, {u"height", u"10"}, {u"renderoffset", u"5,0"}})
    shifted->SetAttribute(name, value);
  root->Add(shifted);
  shifted->SetAttribute(u"bkcolor", u"tc_red");
  window->AttachRoot(root);
  window->LayoutAndPaint(Size{30, 10});
  IRender& r = *window->GetRender();
  EXPECT_EQ(ColorAt(r, 1, 5), kRed);
  EXPECT_EQ(ColorAt(r, 16, 5), 0u) << "the control's last 5 columns show nothing";
  EXPECT_EQ(ColorAt(r, 22, 5), 0u) << "nothing is drawn outside the control";
}

// A white window with a half-transparent red box holding a green child.
struct TranslucentScene {
  std::unique_ptr<Window> window = testing::NewWindow();
  Control* child = new Control();
  Box* box = new Box();

  explicit TranslucentScene(const char16_t* alpha) {
    auto* root = new Box();
    root->SetAttribute(u"bkcolor", u"tc_white");
    for (const auto& [name, value] : {std::pair{u"bkcolor", u"tc_red"}, {u"alpha", alpha}})
      box->SetAttribute(name, value);
    for (const auto& [name, value] : {std::pair{u"bkcolor", u"tc_green"}, {u"width", u"10"}})
      child->SetAttribute(name, value);
    box->Add(child);
    root->Add(box);
    window->AttachRoot(root);
    window->LayoutAndPaint(Size{20, 10});
  }
};

TEST(ControlPaintTest, WholeControlAlphaTakesItsChildrenAlong) {
  TranslucentScene hidden(u"0");
  EXPECT_EQ(ColorAt(*hidden.window->GetRender(), 5, 5), 0xFFFFFFFFu) << "alpha 0 paints no child either";
  EXPECT_EQ(ColorAt(*hidden.window->GetRender(), 15, 5), 0xFFFFFFFFu);
  TranslucentScene half(u"128");
  auto near = [](ARGB got, ARGB want) {
    for (int shift : {16, 8, 0}) {
      if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
        return false;
    }
    return (got >> 24) == 0xFF;
  };
  const ARGB child = ColorAt(*half.window->GetRender(), 5, 5);
  const ARGB box = ColorAt(*half.window->GetRender(), 15, 5);
  EXPECT_TRUE(near(child, 0xFF7FFF7F)) << std::hex << child << ": the child blends with its box";
  EXPECT_TRUE(near(box, 0xFFFF7F7F)) << std::hex << box;
  EXPECT_FALSE(half.box->IsCacheDirty());
}

TEST(ControlPaintTest, ACachedControlKeepsItsOwnPaintingUntilRedrawn) {
  auto control = Make(Rect{0, 0, 10, 10}, {{u"bkcolor", u"tc_blue"}, {u"cache", u"1"}});
  RecordingRender first;
  control->DoPaint(&first, kEverywhere);
  EXPECT_EQ(first.Ops(), (std::vector<std::string>{"AlphaBlend"})) << "the control is copied from its cache";
  EXPECT_EQ(first.calls[0].fade, 255);
  EXPECT_FALSE(control->IsCacheDirty());
  EXPECT_EQ(ColorAt(*control->GetCacheRender(), 5, 5), kBlue);
  control->Redraw(false);
  EXPECT_TRUE(control->IsCacheDirty());
}

TEST(ControlPaintTest, AnAnimatedBackgroundPlaysFromItsFirstPaintUntilHidden) {
  auto control = Make(Rect{0, 0, 8, 8}, {{u"bkimage", u"../../image/default/spinner.gif"}});
  EXPECT_EQ(Record(*control).Ops(), (std::vector<std::string>{"DrawImage"})) << "the first frame shows at once";
  const ImageAttribute& image = control->bk_image();
  ASSERT_TRUE(image.IsAnimated());
  EXPECT_EQ(image.animating, 1);
  const int delay = image.GetCurrentFrameDelay();
  ASSERT_GT(delay, 0);
  testing::RunFor(delay + 20);
  EXPECT_EQ(image.current_frame, 1) << "one frame on after one delay";
  control->SetVisible(false);
  EXPECT_EQ(image.animating, 0);
  testing::RunFor(delay * 3);
  EXPECT_EQ(image.current_frame, 1) << "hiding stops it";
  control->SetVisible(true);
  Record(*control);
  control.reset();
  testing::RunFor(delay * 2);  // a tick due after the control is gone does nothing
}

}  // namespace
}  // namespace zuruva
