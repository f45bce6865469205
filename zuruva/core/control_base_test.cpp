#include "zuruva/core/control_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/text/utf.h"
#include "zuruva/controls/basic_controls.h"
#include "zuruva/core/window.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva {
namespace {

using testing::NewWindow;
using testing::SkinErrors;

std::string Utf8(std::u16string_view text) { return vq::text::to_utf8(text); }

std::unique_ptr<ControlBase> MakeControl(
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
  auto control = std::make_unique<ControlBase>();
  for (const auto& [name, value] : attributes)
    control->SetAttribute(name, value);
  return control;
}

TEST(ControlBaseTest, AFreshControlStretchesAndTakesInput) {
  ControlBase c;
  EXPECT_EQ(c.GetWidth(), kSizeStretch);
  EXPECT_EQ(c.GetHeight(), kSizeStretch);
  EXPECT_TRUE(c.IsVisible());
  EXPECT_TRUE(c.IsEnabled());
  EXPECT_TRUE(c.IsMouseEnabled());
  EXPECT_TRUE(c.IsKeyboardEnabled());
  EXPECT_EQ(c.GetAlpha(), 255);
  EXPECT_EQ(c.GetState(), kStateNormal);
  EXPECT_TRUE(c.GetReceivePointer());
  EXPECT_TRUE(c.IsEstimatePending());
  EXPECT_TRUE(c.IsArrangePending());
}

TEST(ControlBaseTest, SizeAttributesKeepOnlyValidValues) {
  struct Case {
    const char* name;
    const char16_t* attribute;
    const char16_t* value;
    std::function<int(const ControlBase&)> read;
    int expected;
    bool reported;
  } cases[] = {
      {"auto by name", u"width", u"auto", &ControlBase::GetWidth, kSizeAuto, false},
      {"auto by number", u"width", u"-2", &ControlBase::GetWidth, kSizeAuto, false},
      {"stretch by name", u"height", u"stretch", &ControlBase::GetHeight, kSizeStretch, false},
      {"-3 is no size", u"width", u"-3", &ControlBase::GetWidth, 50, false},
      {"a negative minimum is ignored", u"minwidth", u"-5", &ControlBase::GetMinWidth, kNoMinimum, false},
      {"a maximum may be stretch", u"maxwidth", u"stretch", &ControlBase::GetMaxWidth, kSizeStretch, false},
      {"digits as far as they go", u"height", u"12px", &ControlBase::GetHeight, 12, true},
      {"no digits reads 0", u"width", u"wide", &ControlBase::GetWidth, 0, true},
      {"a huge size is limited", u"width", u"99999999999", &ControlBase::GetWidth, 1000000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinErrors errors;
    auto control = MakeControl({{u"width", u"50"}, {u"height", u"50"}});
    EXPECT_TRUE(control->SetAttribute(c.attribute, c.value));
    EXPECT_EQ(c.read(*control), c.expected);
    EXPECT_EQ(!errors.lines().empty(), c.reported);
  }
}

TEST(ControlBaseTest, WordAttributesIgnoreWordsTheyDoNotKnow) {
  auto control = MakeControl({{u"halign", u"right"}, {u"valign", u"center"}, {u"cursortype", u"hand"}});
  EXPECT_EQ(control->GetHAlign(), 2);
  EXPECT_EQ(control->GetVAlign(), 1);
  EXPECT_EQ(control->GetCursorType(), 1);
  for (const char16_t* name : {u"halign", u"valign", u"cursortype"})
    control->SetAttribute(name, u"Middle");
  EXPECT_EQ(control->GetHAlign(), 2);
  EXPECT_EQ(control->GetVAlign(), 1);
  EXPECT_EQ(control->GetCursorType(), 1);
  EXPECT_FALSE(control->SetAttribute(u"Width", u"5")) << "names are case-sensitive";
  EXPECT_FALSE(control->SetAttribute(u"no_such_attribute", u"1"));
}

TEST(ControlBaseTest, LimitsScaleWithTheWindowButReadBackAsSet) {
  auto window = NewWindow(150);
  ControlBase c;
  EXPECT_EQ(c.GetScaledMaxWidth(), INT_MAX) << "the unbounded default is not scaled";
  c.SetManager(window.get(), nullptr, false);
  c.SetAttribute(u"maxwidth", u"100");
  c.SetAttribute(u"width", u"auto");
  EXPECT_EQ(c.GetScaledMaxWidth(), 150);
  EXPECT_EQ(c.GetMaxWidth(), 100);
  EXPECT_EQ(c.GetScaledWidth(), kSizeAuto) << "special values are never scaled";
  c.SetAttribute(u"renderoffset", u"10,4");
  EXPECT_EQ(c.GetRenderOffset().x, 15) << "the render offset is stored scaled";
  EXPECT_EQ(c.GetRenderOffset().y, 6);
}

TEST(ControlBaseTest, AttributeListsNeedQuotesAndSingleBlanks) {
  struct Case {
    const char* name;
    const char16_t* list;
    int width;
    int height;
  } cases[] = {
      {"two pairs, one blank", u"width=\"5\" height=\"6\"", 5, 6},
      {"two blanks end the list", u"width=\"5\"  height=\"6\"", 5, -1},
      {"an unquoted value stops at once", u"width=5 height=\"6\"", -1, -1},
      {"a missing closing quote stops", u"width=\"5\" height=\"6", 5, -1},
      {"nothing after the blank", u"width=\"5\" ", 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlBase control;
    control.ApplyAttributeList(c.list);
    EXPECT_EQ(control.GetWidth(), c.width);
    EXPECT_EQ(control.GetHeight(), c.height);
  }
}

TEST(ControlBaseTest, ThemesApplyInOrderAndMayNameOtherThemes) {
  auto control = MakeControl({{u"theme", u"tc_wide tc_tall"}});
  EXPECT_EQ(control->GetWidth(), 120);
  EXPECT_EQ(control->GetHeight(), 30) << "the second theme wins where both speak";
  EXPECT_EQ(control->GetBkColor(), u"tc_blue");
  auto chained = MakeControl({{u"theme", u"tc_chain no_such_theme"}});
  EXPECT_EQ(chained->GetWidth(), 120);
  EXPECT_EQ(chained->GetBkColor(), u"tc_red");
}

TEST(ControlBaseTest, AThemeNamingItselfEndsWithAReport) {
  SkinErrors errors;
  auto control = MakeControl({{u"theme", u"tc_loop"}});
  EXPECT_EQ(control->GetWidth(), 7) << "every level still applies its own attributes";
  EXPECT_TRUE(errors.Mentions(u"too deeply"));
}

TEST(ControlBaseTest, SetPosNormalisesAndOnlyAChangeNotifies) {
  auto window = NewWindow();
  ControlBase c;
  c.SetManager(window.get(), nullptr, false);
  int moved = 0;
  c.internal_handlers().Add(EVENT_POSCHANGED, [&moved](_Msg2*) {
    ++moved;
    return 1;
  });
  c.SetPos(Rect{50, 10, 20, 5});
  EXPECT_EQ(c.GetPos(), (Rect{50, 10, 50, 10})) << "an inverted rect is empty at its left edge";
  EXPECT_EQ(moved, 1);
  c.SetPos(Rect{0, 0, 30, 20});
  EXPECT_EQ(moved, 2);
  window->TakeInvalidRect();
  c.SetPos(Rect{10, 0, 40, 20});
  EXPECT_EQ(window->TakeInvalidRect(), (Rect{0, 0, 40, 20})) << "old and new places are repainted";
  c.Invalidate();
  ASSERT_TRUE(c.IsArrangePending());
  c.SetPos(Rect{10, 0, 40, 20});
  EXPECT_EQ(moved, 3) << "the same place sends nothing";
  EXPECT_FALSE(c.IsArrangePending());
}

TEST(ControlBaseTest, AHiddenControlRepaintsOnlyWhenForced) {
  auto window = NewWindow();
  ControlBase c;
  c.SetManager(window.get(), nullptr, false);
  c.SetPos(Rect{5, 5, 25, 15});
  window->TakeInvalidRect();
  window->SetNeedLayout(false);
  c.SetVisible(false);
  window->TakeInvalidRect();
  c.Invalidate();
  c.Redraw(false);
  EXPECT_TRUE(window->TakeInvalidRect().empty());
  EXPECT_FALSE(window->NeedLayout());
  c.Redraw(true);
  EXPECT_EQ(window->TakeInvalidRect(), (Rect{5, 5, 25, 15}));
}

TEST(ControlBaseTest, AnImageSourceRectFixesAnAutomaticSize) {
  auto control = MakeControl(
      {{u"width", u"auto"}, {u"height", u"auto"}, {u"normalimage", u"file='no_such.png' source='0,0,40,20'"}});
  EXPECT_EQ(control->EstimateSize(Size{500, 500}), (Size{40, 20}));
  EXPECT_EQ(control->GetWidth(), 40) << "the size is now fixed";
  EXPECT_EQ(control->GetHeight(), 20);
}

TEST(ControlBaseTest, ALayoutRequestClimbsToTheFirstFixedAncestor) {
  auto window = NewWindow();
  auto* root = new VBox();
  root->SetAttribute(u"width", u"auto");
  auto* fixed = new VBox();
  fixed->SetAttribute(u"width", u"100");
  fixed->SetAttribute(u"height", u"50");
  auto* mid = new VBox();
  mid->SetAttribute(u"height", u"auto");
  auto* leaf = new Control();
  mid->Add(leaf);
  fixed->Add(mid);
  root->Add(fixed);
  window->AttachRoot(root);
  window->LayoutAndPaint(Size{200, 100});
  ASSERT_FALSE(root->IsArrangePending());
  ASSERT_FALSE(fixed->IsArrangePending());
  leaf->NeedParentUpdate();
  EXPECT_TRUE(mid->IsEstimatePending()) << "an automatic box is measured again";
  EXPECT_TRUE(fixed->IsArrangePending()) << "the fixed box places its children again";
  EXPECT_FALSE(root->IsArrangePending()) << "nothing above the fixed box moves";
  EXPECT_TRUE(window->NeedLayout());
}

TEST(ControlBaseTest, TooltipsBreakLinesAndFallBackToTheLanguageText) {
  ControlBase c;
  c.SetToolTipText(u"a<n>b");
  EXPECT_EQ(std::u16string(c.GetToolTip()), u"a\r\nb");
  ControlBase keyed;
  keyed.SetAttribute(u"tooltiptextid", u"TIPID_SCAN_START");
  EXPECT_EQ(Utf8(keyed.GetToolTip()), "Search the selected drive for deleted files");
  ControlBase none;
  none.SetAttribute(u"tooltiptextid", u"TIPID_NO_SUCH_KEY");
  EXPECT_EQ(std::u16string(none.GetToolTip()), u"");
}

TEST(ControlBaseTest, NoFocusWhateverItsValue) {
  auto window = NewWindow();
  ControlBase refusing;
  refusing.SetAttribute(u"nofocus", u"0");
  refusing.SetManager(window.get(), nullptr, false);
  refusing.SetFocus();
  EXPECT_EQ(window->GetFocusControl(), nullptr);
  ControlBase taking;
  taking.SetManager(window.get(), nullptr, false);
  taking.SetFocus();
  EXPECT_EQ(window->GetFocusControl(), &taking);
}

TEST(ControlBaseTest, AHitTestSkipsAControlWithoutTheMouse) {
  ControlBase c;
  c.SetPos(Rect{0, 0, 10, 10});
  Point inside{5, 5};
  auto any = [](ControlBase* control, void*) -> ControlBase* { return control; };
  EXPECT_EQ(c.FindControl(any, &inside, kFindHitTest, Point{}), &c);
  c.SetAttribute(u"mouse", u"0");
  EXPECT_EQ(c.FindControl(any, &inside, kFindHitTest, Point{}), nullptr);
  EXPECT_EQ(c.FindControl(any, &inside, kFindVisible, Point{}), &c) << "other searches still find it";
}

// A box that scrolls vertically, as scrollable boxes will.
class ScrolledBox : public BoxBase {
 public:
  ScrollState GetScrollState() const override { return ScrollState{true, false, Point{0, 40}}; }
};

TEST(ControlBaseTest, FloatingChildrenOfAScrollingBoxDoNotScroll) {
  ScrolledBox box;
  auto* flowing = new ControlBase();
  auto* floating = new ControlBase();
  floating->SetAttribute(u"float", u"1");
  box.Add(flowing);
  box.Add(floating);
  EXPECT_EQ(flowing->GetScrollOffset(), (Point{0, 40}));
  EXPECT_EQ(floating->GetScrollOffset(), (Point{0, 0}));
  flowing->SetPos(Rect{0, 50, 10, 60});
  EXPECT_EQ(flowing->GetScrolledPos(), (Rect{0, 10, 10, 20}));
  EXPECT_TRUE(flowing->HitTest(Point{5, 15})) << "a client point hits the scrolled place";
}

}  // namespace
}  // namespace zuruva
