// The tree view: nodes listed flat in pre-order and indented by depth,
// collapsing, double clicks, removal of subtrees and the list positions.
#include "zuruva/controls/tree_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text/utf.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva::testing {
namespace {

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.Build(u"<VBox><TreeView name='tree' height='200' vscrollbar='1'/></VBox>"); }
  TreeView* Tree() { return host_.FindAs<TreeView>(u"tree"); }
  IBox* TreeBox() { return host_.FindAs<IBox>(u"tree"); }
  // A bare node 20 high.
  static IBox* Node(const char16_t* name) {
    IBox* node = CreateTreeNode(nullptr, nullptr);
    node->SetName(name);
    node->SetHeight(20);
    return node;
  }
  static IItem* AsItem(IBox* node) { return dynamic_cast<IItem*>(node); }
  // The names of the list's entries in list order; hidden ones in brackets.
  std::u16string Listed() {
    host_.Paint();
    std::u16string names;
    for (ControlBase* c : Tree()->children())
      names += c->IsVisible() ? c->name() : u"(" + c->name() + u")";
    return names;
  }
  int Left(IBox* node) { return dynamic_cast<ControlBase*>(node)->GetPos().left; }

  HostedWindow host_;
};

TEST_F(TreeViewTest, NodesAreListedAfterTheirParentAndIndentedByDepth) {
  IBox* a = Node(u"A");
  TreeBox()->Add(a);
  IBox* b = Node(u"B");
  IBox* c = Node(u"C");
  EXPECT_TRUE(a->Add(b));
  EXPECT_TRUE(a->Add(c));
  TreeBox()->Add(Node(u"D"));
  EXPECT_EQ(Listed(), u"ABCD");
  EXPECT_EQ(Left(a), 0);
  EXPECT_EQ(Left(b), 10);
  EXPECT_EQ(Left(c), 10);
  EXPECT_EQ(AsItem(a)->GetChildCount(), 2);
  EXPECT_EQ(AsItem(b)->GetParentNode(), AsItem(a));
  ASSERT_NE(AsItem(a)->GetParentNode(), nullptr) << "top-level nodes hang from the hidden root";
  EXPECT_EQ(AsItem(a)->GetParentNode()->GetParentNode(), nullptr);
  AsItem(a)->SetExpanded(false);
  EXPECT_EQ(Listed(), u"A(B)(C)D");
  EXPECT_EQ(host_.Find(u"D")->GetPos().top, 20) << "D moves up under A";
  EXPECT_FALSE(Tree()->SelectItem(1, false, false, false)) << "a collapsed-away node cannot be selected";
  AsItem(a)->SetExpanded(true);
  EXPECT_EQ(Listed(), u"ABCD");
}

TEST_F(TreeViewTest, ALayoutsNestedNodesAreTheTreeItDraws) {
  host_.Build(
      u"<VBox><TreeView name='tree' height='200'>"
      u"<TreeNode name='A' height='20'><TreeNode name='B' height='20'><TreeNode name='C' height='20'/></TreeNode>"
      u"<TreeNode name='D' height='20'/></TreeNode>"
      u"<TreeNode name='E' height='20'/>"
      u"</TreeView></VBox>");
  EXPECT_EQ(Listed(), u"ABCDE");
  struct Case {
    const char16_t* name;
    int left;
    const char16_t* parent;
  } cases[] = {{u"A", 0, nullptr}, {u"B", 10, u"A"}, {u"C", 20, u"B"}, {u"D", 10, u"A"}, {u"E", 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name));
    auto* node = host_.FindAs<TreeNode>(c.name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ControlBase::GetPos().left, c.left);
    EXPECT_EQ(node->GetDepth(), c.left / 10);
    if (c.parent != nullptr) {
      EXPECT_EQ(node->GetParentNode(), host_.FindAs<IItem>(c.parent));
    }
  }
  host_.FindAs<IItem>(u"B")->SetExpanded(false);
  EXPECT_EQ(Listed(), u"AB(C)DE");
  host_.FindAs<IItem>(u"A")->SetExpanded(false);
  EXPECT_EQ(Listed(), u"A(B)(C)(D)E");
}

TEST_F(TreeViewTest, ASubtreeBuiltBeforehandIsListedInOneCall) {
  IBox* x = Node(u"X");
  IBox* y = Node(u"Y");
  EXPECT_FALSE(x->Add(y)) << "waits until X is in a tree";
  EXPECT_FALSE(y->Add(Node(u"W")));
  EXPECT_FALSE(x->Add(Node(u"Z")));
  TreeBox()->Add(x);
  EXPECT_EQ(Listed(), u"XYWZ");
  EXPECT_EQ(Left(host_.FindAs<IBox>(u"W")), 20);
  EXPECT_EQ(dynamic_cast<TreeNode*>(y)->GetDepth(), 1);
}

TEST_F(TreeViewTest, InsertingAChildPlacesItAfterItsPreviousSiblingsSubtree) {
  IBox* a = Node(u"A");
  TreeBox()->Add(a);
  IBox* b = Node(u"B");
  a->Add(b);
  b->Add(Node(u"b"));
  a->Add(Node(u"C"));
  EXPECT_TRUE(a->AddAt(Node(u"0"), 0));
  EXPECT_EQ(Listed(), u"A0BbC");
  EXPECT_TRUE(a->AddAt(Node(u"1"), 2));
  EXPECT_EQ(Listed(), u"A0Bb1C") << "after B and its child";
  std::unique_ptr<ControlBase> late(dynamic_cast<ControlBase*>(Node(u"late")));
  EXPECT_FALSE(a->AddAt(dynamic_cast<IControl*>(late.get()), 9)) << "past the children: the caller keeps it";
}

TEST_F(TreeViewTest, ADoubleClickFlipsTheNode) {
  IBox* a = Node(u"A");
  TreeBox()->Add(a);
  IBox* b = Node(u"B");
  a->Add(b);
  auto double_click = [](IBox* node) {
    dynamic_cast<ControlBase*>(node)->SendEvent(EVENT_DOUBLECLICK, 0, 0, 0, 1, 1, 0);
  };
  double_click(a);
  EXPECT_EQ(Listed(), u"A(B)");
  double_click(a);
  EXPECT_EQ(Listed(), u"AB");
  double_click(b);
  EXPECT_FALSE(AsItem(b)->IsExpanded()) << "a leaf flips too";
  EXPECT_EQ(Listed(), u"AB");
}

TEST_F(TreeViewTest, RemovingANodeTakesItsSubtreeOutOfTheList) {
  IBox* a = Node(u"A");
  TreeBox()->Add(a);
  IBox* b = Node(u"B");
  a->Add(b);
  b->Add(Node(u"b"));
  a->Add(Node(u"C"));
  EXPECT_TRUE(a->Remove(b));
  EXPECT_EQ(Listed(), u"AC");
  EXPECT_EQ(AsItem(a)->GetChildCount(), 1);
  EXPECT_FALSE(a->RemoveAt(1));
  EXPECT_TRUE(a->RemoveAt(0));
  EXPECT_EQ(Listed(), u"A");
  a->Add(Node(u"E"));
  TreeBox()->Add(Node(u"F"));
  TreeBox()->RemoveAll();
  EXPECT_EQ(Listed(), u"");
}

TEST_F(TreeViewTest, AtListPositionsTheTreeKeepsItsStructureWhole) {
  IBox* a = Node(u"A");
  TreeBox()->Add(a);
  a->Add(Node(u"B"));
  IBox* c = Node(u"C");
  a->Add(c);
  c->Add(Node(u"c"));
  EXPECT_TRUE(TreeBox()->AddAt(Node(u"plain"), 1));
  EXPECT_EQ(Listed(), u"AplainBCc");
  EXPECT_EQ(Left(host_.FindAs<IBox>(u"plain")), 0) << "a plain entry has no depth";
  EXPECT_EQ(dynamic_cast<TreeNode*>(host_.FindAs<IBox>(u"plain"))->GetDepth(), -1);
  EXPECT_TRUE(TreeBox()->RemoveAt(3)) << "C's list position";
  EXPECT_EQ(Listed(), u"AplainB") << "C goes with its child";
  EXPECT_EQ(AsItem(a)->GetChildCount(), 1) << "and its parent forgets it";
  EXPECT_TRUE(TreeBox()->RemoveAt(1));
  a->Add(Node(u"D"));
  EXPECT_EQ(Listed(), u"ABD");
}

TEST_F(TreeViewTest, NodesComeFromATemplateLayoutOrBare) {
  IBox* from_file = CreateTreeNode(u"xml\\Test", u"Node.xml");
  ASSERT_NE(from_file, nullptr);
  EXPECT_NE(from_file->FindLabel(u"caption"), nullptr);
  EXPECT_EQ(CreateTreeNode(u"xml\\Test", u"Missing.xml"), nullptr);
  TreeBox()->Add(from_file);
  from_file->Add(Node(u"child"));
  EXPECT_EQ(Listed(), u"nodechild");
  Tree()->SetAttribute(u"indent", u"16");
  from_file->Add(Node(u"second"));
  host_.Paint();
  EXPECT_EQ(Left(host_.FindAs<IBox>(u"second")), 16);
}

}  // namespace
}  // namespace zuruva::testing
