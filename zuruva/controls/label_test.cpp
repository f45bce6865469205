#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text/utf.h"
#include "zuruva/controls/basic_controls.h"
#include "zuruva/core/layout_builder.h"
#include "zuruva/testing/recording_render.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva {
namespace {

using testing::BuildText;
using testing::NewWindow;
using testing::RecordingRender;

constexpr const char16_t* kLong = u"Deleted files can be recovered as long as nothing has overwritten them";

std::string Utf8(std::u16string_view text) { return vq::text::to_utf8(text); }

std::unique_ptr<Label> MakeLabel(std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
  auto label = std::make_unique<Label>();
  for (const auto& [name, value] : attributes)
    label->SetAttribute(name, value);
  return label;
}

TEST(LabelTest, LabelsSizeToTheirTextAndLabelBoxesStretch) {
  Label label;
  LabelBox box;
  EXPECT_EQ(label.ControlBase::GetWidth(), kSizeAuto);
  EXPECT_EQ(label.ControlBase::GetHeight(), kSizeAuto);
  EXPECT_EQ(box.ControlBase::GetWidth(), kSizeStretch);
  EXPECT_EQ(box.ControlBase::GetHeight(), kSizeStretch);
  EXPECT_EQ(label.label().text_style(), 0x8120u);
}

TEST(LabelTest, AlignKeywordsApplyInTheirOwnOrderWhereverTheyStand) {
  struct Case {
    const char* name;
    const char16_t* align;
    uint32_t expected;
  } cases[] = {
      {"center alone is no keyword", u"center", 0x8120},   {"vcenter,center", u"vcenter,center", 0x8124},
      {"vcenter,right", u"vcenter,right", 0x8126},         {"right,vcenter", u"right,vcenter", 0x8126},
      {"left drops the single line bit", u"left", 0x8100}, {"hcenter bottom", u"hcenter bottom", 0x8129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = MakeLabel({{u"align", c.align}});
    EXPECT_EQ(label->label().text_style(), c.expected);
  }
  auto plain = MakeLabel({{u"endellipsis", u"0"}});
  EXPECT_EQ(plain->label().text_style(), 0x0120u);
}

TEST(LabelTest, ALanguageIdStandsInForAnEmptyText) {
  auto label = MakeLabel({{u"textid", u"STRID_SCAN_START"}});
  EXPECT_EQ(Utf8(label->GetTextString()), "Start scan");
  label->SetText(u"Own");
  EXPECT_EQ(Utf8(label->GetText()), "Own");
  label->SetText(u"");
  EXPECT_EQ(Utf8(label->GetText()), "Start scan");
  label->SetTextId(u"STRID_NO_SUCH_KEY");
  EXPECT_EQ(label->GetTextString(), u"");
  EXPECT_EQ(label->EstimateSize(Size{100, 100}), (Size{0, 0})) << "a missing text has no size";
}

TEST(LabelTest, GetTextSharesOneBufferPerClass) {
  auto first = MakeLabel({{u"text", u"first"}});
  auto second = MakeLabel({{u"text", u"second"}});
  const char16_t* a = first->GetText();
  const char16_t* b = second->GetText();
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::u16string(a), u"second");
}

TEST(LabelTest, AnAutomaticLabelMeasuresItsTextAndPadding) {
  auto label = MakeLabel({{u"text", u"Recover"}});
  const Size plain = label->EstimateSize(Size{500, 500});
  EXPECT_GT(plain.cx, 30);
  EXPECT_GT(plain.cy, 10);
  auto padded = MakeLabel({{u"text", u"Recover"}, {u"textpadding", u"4,1,6,3"}});
  EXPECT_EQ(padded->EstimateSize(Size{500, 500}), (Size{plain.cx + 10, plain.cy + 4}));
  auto fixed_height = MakeLabel({{u"text", u"Recover"}, {u"height", u"30"}});
  EXPECT_EQ(fixed_height->EstimateSize(Size{500, 500}), (Size{plain.cx, 30}));
}

TEST(LabelTest, AWrappingLabelTakesItsHeightFromTheWidthItIsGiven) {
  const char16_t* layout =
      u"<Box><VBox width='120'><Label name='l' singleline='0' maxwidth='stretch' text='Deleted files can be recovered "
      u"as long as nothing has overwritten them'/><Control/></VBox></Box>";
  auto window = NewWindow();
  window->AttachRoot(BuildText(layout, window.get()));
  window->LayoutAndPaint(Size{300, 300});
  auto* label = dynamic_cast<Label*>(window->FindControl(u"l"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->IsWidthDependent());
  EXPECT_LE(label->GetPosWidth(), 120);
  EXPECT_GT(label->GetPosHeight(), 40) << "several lines";
}

TEST(LabelTest, AnAutomaticTextWrapsAtTheRoomItHasAtAnyScale) {
  for (const int scale : {100, 150}) {
    SCOPED_TRACE(scale);
    auto window = NewWindow(scale);
    window->AttachRoot(
        BuildText(u"<Box><Box width='100'><Label name='l' singleline='0' maxwidth='stretch' text='Deleted files can be "
                  u"recovered as long as nothing has overwritten them'/></Box></Box>",
                  window.get()));
    window->LayoutAndPaint(Size{400, 400});
    ControlBase* label = window->FindControl(u"l");
    EXPECT_EQ(label->GetParent()->GetPosWidth(), scale);
    EXPECT_LE(label->GetPosWidth(), label->GetParent()->GetPosWidth());
    EXPECT_GT(label->GetPosHeight(), 3 * scale / 10) << "wrapped to several lines";
    EXPECT_EQ(label->GetWidth(), kSizeAuto) << "the width is automatic again afterwards";
  }
}

TEST(LabelTest, ANewTextRelayoutsOnlyWhenItChanges) {
  auto window = NewWindow();
  window->AttachRoot(BuildText(u"<HBox><Label name='l' text='one'/><Control/></HBox>", window.get()));
  window->LayoutAndPaint(Size{300, 40});
  auto* label = dynamic_cast<Label*>(window->FindControl(u"l"));
  const int before = label->GetPosWidth();
  label->SetText(u"a much longer text");
  EXPECT_TRUE(window->NeedLayout());
  window->LayoutAndPaint(Size{300, 40});
  EXPECT_GT(label->GetPosWidth(), before);
  label->SetText(u"a much longer text");
  EXPECT_FALSE(window->NeedLayout()) << "the same text again changes nothing";
  EXPECT_TRUE(window->TakeInvalidRect().empty());
}

TEST(LabelTest, TheAutomaticTooltipShowsOnlyWhileTheTextIsCut) {
  struct Case {
    const char* name;
    const char16_t* tooltip_attribute;
    const char16_t* tooltip_value;
    std::u16string expected;
  } cases[] = {
      {"text", u"tooltiptext", u"whole text", u"whole text"},
      {"language id", u"tooltiptextid", u"TIPID_RECOVER", u"Copy the checked files to another drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = MakeLabel({{u"text", kLong}, {c.tooltip_attribute, c.tooltip_value}, {u"autotooltip", u"1"}});
    label->SetPos(Rect{0, 0, 40, 20});
    EXPECT_EQ(std::u16string(label->ControlBase::GetToolTip()), c.expected);
    label->SetPos(Rect{0, 0, 2000, 20});
    EXPECT_EQ(std::u16string(label->ControlBase::GetToolTip()), u"") << "widened: no tooltip";
    label->SetPos(Rect{0, 0, 40, 20});
    EXPECT_EQ(std::u16string(label->ControlBase::GetToolTip()), c.expected);
  }
  auto untipped = MakeLabel({{u"text", kLong}, {u"autotooltip", u"1"}});
  untipped->SetPos(Rect{0, 0, 40, 20});
  EXPECT_EQ(std::u16string(untipped->ControlBase::GetToolTip()), u"");
}

TEST(LabelTest, TextColoursFallBackByState) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> colours;
    int state;
    ARGB expected;
  } cases[] = {
      {"disabled without its own colour", {{u"normaltextcolor", u"tc_red"}}, kStateDisabled, testing::kRed},
      {"pushed falls back to hot",
       {{u"normaltextcolor", u"tc_red"}, {u"hottextcolor", u"tc_green"}},
       kStatePushed,
       testing::kGreen},
      {"pushed without hot falls back to normal", {{u"normaltextcolor", u"tc_red"}}, kStatePushed, testing::kRed},
      {"a colour that is no name paints nothing", {{u"normaltextcolor", u"#ff0000ff"}}, kStateNormal, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = MakeLabel({{u"text", u"T"}});
    for (const auto& [name, value] : c.colours)
      label->SetAttribute(name, value);
    label->ControlBase::SetState(c.state);
    label->SetPos(Rect{0, 0, 50, 20});
    RecordingRender render;
    label->DoPaint(&render, Rect{0, 0, 50, 20});
    ASSERT_EQ(render.Ops(), (std::vector<std::string>{"DrawText"}));
    EXPECT_EQ(render.calls[0].color, c.expected);
  }
}

TEST(LabelTest, ALabelPaintsItsTextInsideItsPadding) {
  auto window = NewWindow();
  window->AttachRoot(
      BuildText(u"<Box bkcolor='tc_white'><Label name='l' width='200' height='40' textpadding='100,0,0,0' text='WWWW' "
                u"normaltextcolor='tc_black' font='title'/></Box>",
                window.get()));
  window->LayoutAndPaint(Size{200, 40});
  IRender& r = *window->GetRender();
  int dark_left = 0, dark_right = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      if ((testing::ColorAt(r, x, y) & 0xFF) < 0x80)
        ++(x < 100 ? dark_left : dark_right);
    }
  }
  EXPECT_EQ(dark_left, 0) << "nothing in the padding";
  EXPECT_GT(dark_right, 20);
}

TEST(PublicInterfaceTest, TypedFindersNarrowOrGiveNull) {
  IBox* root = LoadXml(
      u"<VBox name='root'><Label name='title' text='t'/><LabelBox name='panel'><Control name='Inner'/></LabelBox>"
      u"</VBox>");
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->FindLabel(u"title"), nullptr);
  EXPECT_EQ(root->FindBox(u"title"), nullptr) << "a label is no box";
  EXPECT_NE(root->FindBox(u"panel"), nullptr);
  EXPECT_EQ(root->FindLabel(u"panel"), nullptr) << "a label box is no ILabel";
  EXPECT_EQ(root->FindButton(u"title"), nullptr);
  EXPECT_NE(root->FindControl(u"INNER"), nullptr) << "names ignore case here";
  EXPECT_EQ(root->FindControl(nullptr), nullptr);
  EXPECT_FALSE(root->Add(nullptr));
  EXPECT_FALSE(root->AddAt(nullptr, 0));
  EXPECT_FALSE(root->Remove(nullptr));
  EXPECT_EQ(root->GetItemIndex(nullptr), -1);
  IControl* title = root->FindControl(u"title");
  EXPECT_EQ(title->GetParent(), root);
  EXPECT_EQ(root->GetItemIndex(title), 0);
  EXPECT_EQ(root->GetCount(), 2);
  Rect margin{1, 2, 3, 4};
  title->SetMargin(&margin);
  title->SetMargin(nullptr);
  Rect got;
  title->GetMargin(&got);
  EXPECT_EQ(got, margin);
  delete dynamic_cast<ControlBase*>(root);
}

TEST(PublicInterfaceTest, LoadXmlGivesDetachedBoxesOnly) {
  EXPECT_EQ(LoadXml(nullptr), nullptr);
  EXPECT_EQ(LoadXml(u"<Label text='alone'/>"), nullptr) << "a root that is not a box";
  EXPECT_EQ(LoadXml(u"<VBox>"), nullptr);
  EXPECT_EQ(LoadXml(u"xml/no_such.xml"), nullptr);
  IBox* box = LoadXml(u"<VBox name='v'><Label name='a'/></VBox>");
  ASSERT_NE(box, nullptr);
  auto* impl = dynamic_cast<ControlBase*>(box);
  EXPECT_EQ(impl->GetWindow(), nullptr);
  EXPECT_EQ(impl->GetParent(), nullptr);
  EXPECT_NE(dynamic_cast<VLayout*>(dynamic_cast<BoxBase*>(impl)->GetLayout()), nullptr);
  IBox* from_skin = LoadXml(u"xml\\Test\\Row.xml");
  ASSERT_NE(from_skin, nullptr) << "a layout file of the skin";
  EXPECT_NE(from_skin->FindLabel(u"caption"), nullptr);
  delete dynamic_cast<ControlBase*>(from_skin);
  delete impl;
}

TEST(PublicInterfaceTest, ClonesAreMadeFromTagsAndAttributes) {
  IBox* source = LoadXml(u"<HBox name='row' childmargin='4'><Label name='a' text='x'/></HBox>");
  ASSERT_NE(source, nullptr);
  source->Add(LoadXml(u"<VBox name='added'/>"));
  auto* untagged = new Label();
  untagged->SetName(u"untagged");
  source->Add(untagged);
  untagged->SetText(u"changed at run time");
  IControl* clone = CloneControl(source);
  ASSERT_NE(clone, nullptr);
  auto* clone_box = dynamic_cast<IBox*>(clone);
  ASSERT_NE(clone_box, nullptr);
  EXPECT_NE(clone_box, source);
  EXPECT_EQ(std::u16string(clone->GetName()), u"row");
  EXPECT_EQ(clone_box->GetChildMargin(), 4);
  EXPECT_NE(dynamic_cast<HLayout*>(dynamic_cast<BoxBase*>(clone)->GetLayout()), nullptr) << "the tag's layout";
  EXPECT_EQ(clone_box->GetCount(), 2) << "the child added at run time is cloned, the untagged one is not";
  EXPECT_NE(clone_box->FindBox(u"added"), nullptr);
  EXPECT_EQ(clone_box->FindControl(u"untagged"), nullptr);
  EXPECT_EQ(clone->GetParent(), nullptr);
  IControl* again = CloneControl(clone);
  EXPECT_EQ(dynamic_cast<IBox*>(again)->GetCount(), 2) << "a clone can be cloned";
  EXPECT_EQ(CloneControl(nullptr), nullptr);
  EXPECT_EQ(CloneControl(untagged), nullptr);
  for (IControl* tree : {static_cast<IControl*>(source), clone, again})
    delete dynamic_cast<ControlBase*>(tree);
}

}  // namespace
}  // namespace zuruva
