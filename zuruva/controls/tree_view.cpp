#include "zuruva/controls/tree_view.h"

#include <algorithm>
#include <string>

#include "zuruva/core/skin_errors.h"

namespace zuruva {

// Nodes.

TreeNode::TreeNode() = default;

TreeNode::~TreeNode() {
  // Nothing may keep a pointer to a node that is gone: children lose their
  // parent, the parent loses this child, and the child nodes that waited
  // in a node never attached go with it.
  for (TreeNode* child : child_nodes_) {
    if (child->parent_node_ == this)
      child->parent_node_ = nullptr;
  }
  if (parent_node_ != nullptr)
    std::erase(parent_node_->child_nodes_, this);
  if (tree_view_ != nullptr)
    return;
  std::vector<TreeNode*> waiting;
  waiting.swap(child_nodes_);
  for (TreeNode* child : waiting) {
    if (child->tree_view_ == nullptr)
      delete child;
  }
}

void TreeNode::SetManager(Window* window, BoxBase* parent, bool init) {
  for (TreeNode* child : child_nodes_)
    child->SetManager(window, parent, init);
  ListContainerElement::SetManager(window, parent, init);
}

// ControlBase's answer is the node's own flag, before the parent nodes'.
bool TreeNode::IsVisible() const {
  if (!ControlBase::IsVisible())  // NOLINT(bugprone-parent-virtual-call)
    return false;
  return parent_node_ == nullptr || (parent_node_->expanded_ && parent_node_->IsVisible());
}

void TreeNode::SetInternVisible(bool visible) {
  // Not the box's walk: the children follow the node's own flag.
  ControlBase::SetInternVisible(visible);  // NOLINT(bugprone-parent-virtual-call)
  for (ControlBase* child : children())
    child->SetInternVisible(ControlBase::IsVisible());  // NOLINT(bugprone-parent-virtual-call)
}

void TreeNode::SetExpanded(bool expanded) {
  if (expanded == expanded_)
    return;
  expanded_ = expanded;
  if (tree_view_ != nullptr)
    tree_view_->NeedUpdate();
}

bool TreeNode::OnDoubleClick(_Msg2* msg) {
  auto* node = dynamic_cast<TreeNode*>(msg->sender_control);
  if (node == nullptr)
    return true;
  node->expanded_ = !node->expanded_;
  if (node->tree_view_ != nullptr)
    node->tree_view_->NeedUpdate();
  return true;
}

bool TreeNode::Add(ControlBase* child) {
  if (auto* node = dynamic_cast<TreeNode*>(child))
    return AddChildNode(node, GetChildCount());
  return BoxBase::Add(child);
}

bool TreeNode::AddAt(ControlBase* child, int index) {
  if (auto* node = dynamic_cast<TreeNode*>(child))
    return AddChildNode(node, index);
  return BoxBase::Add(child);
}

bool TreeNode::Keeps(const ControlBase* child) const {
  return std::find(child_nodes_.begin(), child_nodes_.end(), child) != child_nodes_.end() || BoxBase::Keeps(child);
}

bool TreeNode::AddChildNode(TreeNode* child, int index) {
  if (index < 0 || index > GetChildCount() || child == this)
    return false;
  child_nodes_.insert(child_nodes_.begin() + index, child);
  if (tree_view_ == nullptr)
    return false;  // listed later, with this node
  if (AttachChild(child, index))
    return true;
  std::erase(child_nodes_, child);
  return false;
}

int TreeNode::LastDescendantIndex() const {
  const TreeNode* node = this;
  while (!node->child_nodes_.empty())
    node = node->child_nodes_.back();
  return node->GetIndex();
}

bool TreeNode::AttachChild(TreeNode* child, int index) {
  child->depth_ = depth_ + 1;
  child->parent_node_ = this;
  child->tree_view_ = tree_view_;
  if (Window* window = GetWindow(); window != nullptr)
    window->InitControl(child, nullptr, false);
  child->internal_handlers().Add(EVENT_DOUBLECLICK, MakeWeakCallback<int(_Msg2*)>(&TreeNode::OnDoubleClick, this));
  if (depth_ != -1) {
    Rect margin = child->ControlBase::GetMargin();
    margin.left += tree_view_->GetIndent() + ControlBase::GetMargin().left;
    child->ControlBase::SetMargin(margin);
  }
  const int after = index > 0 ? child_nodes_[static_cast<size_t>(index - 1)]->LastDescendantIndex() : GetIndex();
  if (!tree_view_->AddItemAt(child, after + 1)) {
    child->depth_ = -1;
    child->parent_node_ = nullptr;
    child->tree_view_ = nullptr;
    return false;
  }
  if (child->child_nodes_.empty() || child->child_nodes_.front()->parent_node_ != nullptr)
    return true;
  // A subtree built before it was attached is listed now, in pre-order.
  for (size_t i = 0; i < child->child_nodes_.size(); ++i) {
    TreeNode* grandchild = child->child_nodes_[i];
    if (grandchild->parent_node_ == nullptr)
      child->AttachChild(grandchild, static_cast<int>(i));
  }
  return true;
}

void TreeNode::DetachFromList() {
  for (auto it = child_nodes_.rbegin(); it != child_nodes_.rend(); ++it)
    (*it)->DetachFromList();
  child_nodes_.clear();
  parent_node_ = nullptr;
  if (depth_ == -1 || tree_view_ == nullptr)
    return;
  // The list may destroy this node now.
  TreeView* tree = tree_view_;
  const int index = tree->GetItemIndex(this);
  if (index >= 0)
    tree->RemoveItemAt(index);
}

bool TreeNode::Remove(ControlBase* child) {
  auto* node = dynamic_cast<TreeNode*>(child);
  if (node == nullptr)
    return BoxBase::Remove(child);
  const auto it = std::find(child_nodes_.begin(), child_nodes_.end(), node);
  if (it == child_nodes_.end())
    return false;
  child_nodes_.erase(it);
  node->DetachFromList();
  return true;
}

bool TreeNode::RemoveAt(int index) {
  if (index < 0 || index >= GetChildCount())
    return false;
  TreeNode* node = child_nodes_[static_cast<size_t>(index)];
  child_nodes_.erase(child_nodes_.begin() + index);
  node->DetachFromList();
  return true;
}

void TreeNode::RemoveAll() {
  std::vector<TreeNode*> nodes;
  nodes.swap(child_nodes_);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    (*it)->DetachFromList();
}

// The tree view.

TreeView::TreeView() : root_(std::make_unique<TreeNode>()) {
  root_->tree_view_ = this;
  SetLayout(std::make_unique<VLayout>(this));
}

TreeView::~TreeView() { root_.reset(); }

void TreeView::SetManager(Window* window, BoxBase* parent, bool init) {
  ListBoxBase::SetManager(window, parent, init);
  if (parent != nullptr)
    root_->SetManager(window, this, init);
}

bool TreeView::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr || name != u"indent")
    return ListBoxBase::SetAttribute(name, value);
  indent_ = ReadIntValue(name, value);
  return true;
}

// A node the root refuses stays the caller's: saying true would leave it
// owned by nobody.
bool TreeView::Add(ControlBase* child) { return root_->Add(child); }

bool TreeView::AddAt(ControlBase* child, int index) { return root_->AddAt(child, index); }

bool TreeView::Keeps(const ControlBase* child) const { return BoxBase::Keeps(child) || root_->Keeps(child); }

bool TreeView::Remove(ControlBase* child) {
  root_->Remove(child);
  return true;
}

void TreeView::RemoveAll() { root_->RemoveAll(); }

bool TreeView::RemoveAt(int index) {
  auto* node = dynamic_cast<TreeNode*>(GetItemAt(index));
  if (node == nullptr || node->parent_node_ == nullptr)
    return RemoveItemAt(index);
  return node->parent_node_->Remove(node);
}

IBox* CreateTreeNode(const char16_t* folder, const char16_t* file) {
  if (folder != nullptr && file != nullptr)
    return LoadXml((std::u16string(folder) + u"\\" + file).c_str());
  return new (std::nothrow) TreeNode();
}

}  // namespace zuruva
