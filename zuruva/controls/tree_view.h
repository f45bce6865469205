// A tree of nodes shown as one flat vertical list. Every attached node is
// an item of the tree view's list, placed after its parent's last
// descendant and indented by its depth ("indent" design pixels a level,
// added to its left margin); collapsing a node hides its descendants
// through their visibility without taking them out of the list.
//
// A node's content (labels, images) are its box children; its child nodes
// are items of the list, which owns every attached node. A subtree can be
// built while detached (child nodes wait in their parents until the top
// node is attached, then are listed in one pass, in pre-order); a detached
// node owns the child nodes that wait in it. Removing a node removes and
// destroys its whole subtree. Through the public face the tree view adds
// and removes top-level nodes with Add, Remove and RemoveAll; AddAt works
// on list positions and makes a plain entry without a place in the tree.
// Double-clicking a node (the node itself, not its content) flips it open
// or closed. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "zuruva/controls/list_item.h"
#include "zuruva/controls/list_templates.h"

namespace zuruva {

class TreeView;

class TreeNode : public ListContainerElement {
 public:
  TreeNode();
  ~TreeNode() override;

  // Child nodes are passed the same window and parent (the tree's list).
  void SetManager(Window* window, BoxBase* parent, bool init) override;
  // Visible while its own flag holds and every ancestor is expanded and
  // visible.
  bool IsVisible() const override;
  void SetInternVisible(bool visible) override;
  // A TreeNode becomes a child node (at `index` among the child nodes for
  // AddAt); any other control joins the content (AddAt appends). False
  // while this node is not attached to a tree view: the child waits.
  bool Add(ControlBase* child) override;
  bool AddAt(ControlBase* child, int index) override;
  // A child node goes with its subtree; another control leaves the content.
  bool Remove(ControlBase* child) override;
  // The child node at an index among the child nodes.
  bool RemoveAt(int index) override;
  // Every child node (the content stays).
  void RemoveAll() override;
  // A child node waiting in this node counts as kept.
  bool Keeps(const ControlBase* child) const override;

  bool IsExpanded() override { return expanded_; }
  // A node outside a tree only stores the flag.
  void SetExpanded(bool expanded) override;
  int GetChildCount() override { return static_cast<int>(child_nodes_.size()); }
  IItem* GetParentNode() override { return parent_node_; }
  // The handler its parent binds to a child's "doubleclick": flips the
  // node that sent it.
  virtual bool OnDoubleClick(_Msg2* msg);

  // -1 until attached; top-level nodes are 0.
  int GetDepth() const { return depth_; }
  TreeView* GetTreeView() const { return tree_view_; }
  const std::vector<TreeNode*>& child_nodes() const { return child_nodes_; }

 private:
  friend class TreeView;

  bool AddChildNode(TreeNode* child, int index);
  // Gives a child at `index` of the vector its depth, parent, indent and
  // list position, then lists the subtree that waited in it.
  bool AttachChild(TreeNode* child, int index);
  // Takes the subtree out of the list, children first (the list destroys
  // them).
  void DetachFromList();
  int LastDescendantIndex() const;

  int depth_ = -1;
  bool expanded_ = true;
  TreeView* tree_view_ = nullptr;
  TreeNode* parent_node_ = nullptr;
  std::vector<TreeNode*> child_nodes_;
};

class TreeView final : public ListBoxT<TreeView, ITreeBox, ListBoxBase> {
 public:
  TreeView();
  // The hidden root goes first (it owns no node), then the list with every
  // node.
  ~TreeView() override;

  void SetManager(Window* window, BoxBase* parent, bool init) override;
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  // Top-level nodes, with the root's answer.
  bool Add(ControlBase* child) override;
  bool AddAt(ControlBase* child, int index) override;
  // A listed node, or anything the hidden root keeps.
  bool Keeps(const ControlBase* child) const override;
  bool Remove(ControlBase* child) override;
  void RemoveAll() override;
  // At a list position; a node there goes with its subtree, so no parent
  // keeps a node that is gone.
  bool RemoveAt(int index) override;

  int GetIndent() const { return indent_; }
  TreeNode* GetRootNode() const { return root_.get(); }

 private:
  std::unique_ptr<TreeNode> root_;
  int indent_ = 10;
};

}  // namespace zuruva
