#include "zuruva/core/layout_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text/utf.h"
#include "zuruva/controls/basic_controls.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva {
namespace {

using testing::BuildText;
using testing::NewWindow;
using testing::SkinErrors;

std::string Utf8(std::u16string_view text) { return vq::text::to_utf8(text); }

// A window with the tree of a layout text attached, laid out and painted.
struct Built {
  std::unique_ptr<Window> window = NewWindow();
  ControlBase* root = nullptr;

  explicit Built(const char16_t* xml, Size client = Size{200, 100}) {
    root = BuildText(xml, window.get());
    if (root != nullptr) {
      window->AttachRoot(root);
      window->LayoutAndPaint(client);
    }
  }
  BoxBase* box() const { return dynamic_cast<BoxBase*>(root); }
  ControlBase* Find(const char16_t* name) const { return window->FindControl(name); }
};

int Depth(const ControlBase* c) {
  const auto* box = dynamic_cast<const BoxBase*>(c);
  int deepest = 0;
  if (box != nullptr) {
    for (const ControlBase* child : box->children())
      deepest = std::max(deepest, Depth(child));
  }
  return deepest + 1;
}

TEST(LayoutBuilderTest, AnUnknownElementIsLeftOutWithEverythingInside) {
  SkinErrors errors;
  Built b(u"<HBox><Fancy><Label name='inner'/></Fancy><Label name='outer' text='x'/></HBox>");
  ASSERT_NE(b.box(), nullptr);
  EXPECT_EQ(b.root->GetTagName(), u"HBox");
  ASSERT_EQ(b.box()->GetCount(), 1);
  EXPECT_EQ(b.box()->GetItemAt(0), b.Find(u"outer"));
  EXPECT_EQ(b.Find(u"inner"), nullptr);
  EXPECT_TRUE(errors.Mentions(u"<Fancy>"));
}

TEST(LayoutBuilderTest, AttributesApplyInDocumentOrderAndAreKept) {
  Built b(u"<VBox><Control name='c' theme='tc_wide' width='5' bkcolor='tc_green'/></VBox>");
  ControlBase* c = b.Find(u"c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetWidth(), 5) << "a later attribute overrides the theme";
  EXPECT_EQ(c->GetHeight(), 10);
  EXPECT_EQ(c->GetTagName(), u"Control");
  const AttributeList expected{{u"name", u"c"}, {u"theme", u"tc_wide"}, {u"width", u"5"}, {u"bkcolor", u"tc_green"}};
  EXPECT_EQ(c->GetAttributeList(), expected);
  EXPECT_EQ(c->GetParent(), b.root);
  EXPECT_EQ(c->GetWindow(), b.window.get());
}

TEST(LayoutBuilderTest, AWindowLayoutBuildsTheControlsInsideItsRoot) {
  for (const char16_t* xml :
       {u"<Window size='10,10'><VBox name='top'/></Window>", u"<Other><VBox name='top'/></Other>"}) {
    SCOPED_TRACE(Utf8(xml));
    auto window = NewWindow();
    ControlBase* root = LoadWindowXml(xml, window.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), u"top");
    delete root;
  }
  auto window = NewWindow();
  SkinErrors errors;
  EXPECT_EQ(LoadWindowXml(u"<Window><VBox>", window.get()), nullptr);
  EXPECT_EQ(LoadWindowXml(u"xml/no_such_layout.xml", window.get()), nullptr);
  EXPECT_EQ(LoadWindowXml(nullptr, window.get()), nullptr);
  EXPECT_TRUE(errors.Mentions(u"cannot be read"));
}

TEST(LayoutBuilderTest, EventElementsBindEveryTypeToEveryReceiver) {
  Built b(
      u"<VBox>"
      u"<Control name='a'/><Control name='b'/>"
      u"<Control name='button'>"
      u"<Event type='buttondown buttonup' receiver='a b' attribute='width=\"33\" visible=\"0\"'/>"
      u"</Control></VBox>");
  ControlBase* button = b.Find(u"button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->event_handlers().CountFor(EVENT_BUTTONDOWN), 2u);
  EXPECT_EQ(button->event_handlers().CountFor(EVENT_BUTTONUP), 2u);
  b.window->SendNotify(button, EVENT_BUTTONUP, 0, 0);
  for (const char16_t* name : {u"a", u"b"}) {
    SCOPED_TRACE(Utf8(name));
    EXPECT_EQ(b.Find(name)->GetWidth(), 33);
    EXPECT_FALSE(b.Find(name)->IsVisible());
  }
}

TEST(LayoutBuilderTest, BubbledEventsBindOnlyToBoxes) {
  SkinErrors errors;
  Built b(
      u"<VBox name='box'>"
      u"<BubbledEvent type='all' receiver='./target' attribute='height=\"7\"'/>"
      u"<Control name='plain'><BubbledEvent type='all' receiver='target'/></Control>"
      u"<Control name='target'/></VBox>");
  EXPECT_TRUE(b.Find(u"plain")->event_handlers().empty());
  EXPECT_TRUE(errors.Mentions(u"<BubbledEvent> is not accepted by <Control>"));
  b.window->SendNotify(b.Find(u"plain"), 1234, 0, 0);
  EXPECT_EQ(b.Find(u"target")->GetHeight(), 7) << "a child's event bubbles to the box's binding";
}

TEST(LayoutBuilderTest, EventNamesAreCaseSensitive) {
  EXPECT_EQ(GetEventCode(u"buttondown"), EVENT_BUTTONDOWN);
  EXPECT_EQ(GetEventCode(u"valuechange"), EVENT_VALUECHANGE);
  EXPECT_EQ(GetEventCode(u"Click"), 0);
  EXPECT_EQ(GetEventCode(u"click"), 0) << "click has a code but no name";
  EXPECT_EQ(GetEventCode(nullptr), 0);
}

// Damaged layouts build what can be built and say what was left out.
TEST(LayoutBuilderTest, DamagedLayoutsGiveAUsableTreeAndAReport) {
  struct Case {
    const char* name;
    const char16_t* xml;
    const char16_t* report;  // null: nothing is reported
    int children;            // of the root box
  } cases[] = {
      {"unknown attribute", u"<VBox><Control colour='red'/></VBox>", u"no attribute \"colour\"", 1},
      {"bad number", u"<VBox><Control height='ten'/><Control height='12px'/></VBox>", u"expects a number", 2},
      {"short rectangle", u"<VBox><Control margin='1,2'/></VBox>", u"expects four numbers", 1},
      {"controls inside a label", u"<VBox><Label><Control/><Label/></Label></VBox>", u"holds no controls", 1},
      {"event without a receiver", u"<VBox><Event type='buttondown'/><Control/></VBox>", u"without", 1},
      {"unknown event name", u"<VBox><Event type='explode' receiver='x'/></VBox>", u"unknown event", 0},
      {"event at the top", u"<Event type='all' receiver='x'/><VBox/>", u"outside any control", 0},
      {"two top-level controls", u"<VBox><Control/></VBox><HBox/>", u"more than one top-level", 0},
      {"huge numbers", u"<VBox childmargin='9999999999'><Control height='99999999999'/></VBox>", u"1000000", 1},
      // A child node waits in its parent node until the tree takes them.
      {"nested nodes three deep",
       u"<VBox><TreeView><TreeNode name='a'><TreeNode name='b'><TreeNode name='c'/></TreeNode></TreeNode>"
       u"</TreeView></VBox>",
       nullptr, 1},
      {"a node in a plain box", u"<VBox><TreeNode name='a'><TreeNode name='b'/></TreeNode><Control/></VBox>", nullptr,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinErrors errors;
    Built b(c.xml);
    ASSERT_NE(b.box(), nullptr);
    EXPECT_EQ(b.box()->GetCount(), c.children);
    if (c.report == nullptr) {
      EXPECT_TRUE(errors.lines().empty()) << Utf8(errors.lines().front());
    } else {
      EXPECT_TRUE(errors.Mentions(c.report)) << (errors.lines().empty() ? "" : Utf8(errors.lines().front()));
    }
    EXPECT_FALSE(b.window->NeedLayout()) << "laid out";
  }
}

// A box that takes nothing, as a container refusing a child does.
class RefusingBox : public BoxBase {
 public:
  bool Add(ControlBase*) override { return false; }
};

TEST(LayoutBuilderTest, AChildNoBoxKeepsIsReportedAndFreedOnce) {
  struct Case {
    const char* name;
    const char16_t* xml;
    const char16_t* report;
  } cases[] = {
      {"a plain control", u"<Label name='x'/>", u"does not take <Label>"},
      // The refused node frees the nodes that waited in it, each once.
      {"a node whose add fails", u"<TreeNode name='a'><TreeNode name='b'><TreeNode/></TreeNode></TreeNode>",
       u"does not take <TreeNode>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinErrors errors;
    auto window = NewWindow();
    RefusingBox parent;
    parent.SetTagName(u"Refusing");
    XmlDocument doc;
    ASSERT_EQ(LoadXmlDocument(c.xml, doc), 0);
    EXPECT_EQ(BuildChildren(doc.Top(), window.get(), &parent, u"(test)"), nullptr);
    EXPECT_TRUE(errors.Mentions(c.report)) << (errors.lines().empty() ? "" : Utf8(errors.lines().front()));
    EXPECT_EQ(parent.GetCount(), 0);
  }
}

TEST(LayoutBuilderTest, NestingPastTheLimitIsCutOnceWithOneReport) {
  std::u16string xml;
  constexpr int kLevels = 5000;
  for (int i = 0; i < kLevels; ++i)
    xml += u"<VBox bkcolor='tc_red'>";
  xml += u"<Label text='deep'/>";
  for (int i = 0; i < kLevels; ++i)
    xml += u"</VBox>";
  SkinErrors errors;
  Built b(xml.c_str());
  ASSERT_NE(b.root, nullptr);
  EXPECT_EQ(Depth(b.root), kMaxLayoutDepth + 1);
  EXPECT_EQ(errors.lines().size(), 1u);
  EXPECT_EQ(testing::ColorAt(*b.window->GetRender(), 100, 50), testing::kRed) << "the tree that was built paints";
}

}  // namespace
}  // namespace zuruva
