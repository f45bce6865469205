#include "mainapp/windows/virtual_tree.h"

#include <algorithm>
#include <utility>

namespace {

void WriteState(VirtualTreeNode& node, int state, CheckStateSink& sink) {
  node.check_state = state;
  sink.NodeStateWritten(node);
}

// The state an ancestor takes while `state` (0 or 1) moves up through it.
int AncestorState(const VirtualTreeNode& node, int state, CheckStateSink& sink) {
  const int opposite = state == 1 ? 0 : 1;
  for (const auto& child : node.children) {
    if (child->total_files != 0 && (child->check_state == 2 || child->check_state == opposite))
      return 2;
  }
  for (const ScanItemComKey& file : node.files) {
    if (sink.IsFileChecked(file) != (state == 1))
      return 2;
  }
  return state;
}

}  // namespace

VirtualTree::VirtualTree(std::u16string root_name, const ScanItemComKey& root_key)
    : root_(std::make_shared<VirtualTreeNode>()) {
  root_->expanded = 1;
  root_->key = root_key;
  root_->name = std::move(root_name);
  nodes_.emplace(root_key, root_);
}

VirtualTree::~VirtualTree() {
  // Children first let go of each other while the map still holds every
  // node, so that no destructor chain runs as deep as the tree.
  for (auto& [key, node] : nodes_)
    node->children.clear();
}

VirtualTreeNode* VirtualTree::Find(const ScanItemComKey& key) const {
  const auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second.get();
}

VirtualTreeNode* VirtualTree::AddNode(const ScanItemComKey& parent, std::u16string name, const ScanItemComKey& key) {
  const auto above = nodes_.find(parent);
  if (above == nodes_.end() || nodes_.count(key) != 0)
    return nullptr;
  auto node = std::make_shared<VirtualTreeNode>();
  node->depth = above->second->depth + 1;
  node->key = key;
  node->name = std::move(name);
  node->parent = above->second;
  above->second->children.push_back(node);
  nodes_.emplace(key, node);
  return node.get();
}

bool VirtualTree::AddFile(const ScanItemComKey& node_key, const ScanItemComKey& file, bool matches) {
  const FileNodeRebuilRecord record{.parent = node_key, .key = file};
  return AddFiles(node_key, std::span(&record, 1), matches ? 1 : 0);
}

bool VirtualTree::AddFiles(const ScanItemComKey& node_key, std::span<const FileNodeRebuilRecord> files,
                           uint32_t matching) {
  VirtualTreeNode* node = files.empty() ? nullptr : Find(node_key);
  if (node == nullptr)
    return false;
  const bool was_checked = node->check_state == 1;
  if (was_checked)
    node->check_state = 2;
  ReserveFiles(*node, node->files.size() + files.size());
  for (const FileNodeRebuilRecord& file : files)
    node->files.push_back(file.key);
  const auto added = static_cast<uint32_t>(files.size());
  for (VirtualTreeNode* at = node; at != nullptr;) {
    at->total_files += added;
    at->matching_files += matching;
    const auto up = at->parent.lock();
    at = up.get();
  }
  return was_checked;
}

void VirtualTree::ReserveFiles(VirtualTreeNode& node, size_t count) {
  if (count > node.files.capacity())
    node.files.reserve(std::max(count, 2 * node.files.capacity()));
}

bool VirtualTree::IsInSubtree(const VirtualTreeNode& node, const ScanItemComKey& key) const {
  // Up from the key's node: as long as its depth, never longer.
  for (const VirtualTreeNode* at = Find(key); at != nullptr;) {
    if (at == &node)
      return true;
    if (at->depth <= node.depth)
      return false;
    const auto up = at->parent.lock();
    at = up.get();
  }
  return false;
}

void VirtualTree::ExpandAncestors(VirtualTreeNode& node) {
  for (auto up = node.parent.lock(); up != nullptr; up = up->parent.lock())
    up->expanded = 1;
}

void PropagateCheckState(VirtualTreeNode& node, int state, CheckStateSink& sink) {
  if (state == 2) {
    WriteState(node, 2, sink);
    for (auto up = node.parent.lock(); up != nullptr; up = up->parent.lock())
      WriteState(*up, 2, sink);
    return;
  }
  if (state != 0 && state != 1)
    return;
  std::vector<VirtualTreeNode*> pending{&node};
  while (!pending.empty()) {
    VirtualTreeNode* at = pending.back();
    pending.pop_back();
    WriteState(*at, state, sink);
    for (const ScanItemComKey& file : at->files) {
      if (sink.IsMatch(file))
        sink.SetFileChecked(file, state == 1);
    }
    for (auto child = at->children.rbegin(); child != at->children.rend(); ++child)
      pending.push_back(child->get());
  }
  int moving = state;
  for (auto up = node.parent.lock(); up != nullptr; up = up->parent.lock()) {
    if (moving != 2)
      moving = AncestorState(*up, moving, sink);
    WriteState(*up, moving, sink);
  }
}

void FlattenTree(const VirtualTree& tree, bool skip_empty, VirtualTreeRows& rows) {
  std::vector<const VirtualTreeNodePtr*> pending{&tree.Root()};
  while (!pending.empty()) {
    const VirtualTreeNodePtr& at = *pending.back();
    pending.pop_back();
    if (!skip_empty || at->total_files != 0) {
      rows.push_back(at);
      if (skip_empty) {
        at->no_expandable_child = 1;
        for (const auto& child : at->children) {
          if (child->total_files != 0) {
            at->no_expandable_child = 0;
            break;
          }
        }
      }
    }
    if (at->expanded != 0) {
      for (auto child = at->children.rbegin(); child != at->children.rend(); ++child)
        pending.push_back(&*child);
    }
  }
}
