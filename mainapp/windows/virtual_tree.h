// The model behind the left bar's two trees (categories with their
// extensions, and each scanned volume with its status groups and folders):
// nodes found by key, file counts kept up as files are filed, the
// three-state check (0 unchecked, 1 checked, 2 partly checked) carried down
// a subtree and up its ancestors, and the flattening of the expanded part
// into the rows a list shows.
//
// A damaged medium can give a folder chain of any depth, so no walk here
// recurses: subtree walks, the subtree test, flattening and the teardown all
// use an explicit stack or the parent chain.
//
// Headless and single-threaded (the UI thread owns the trees). Nodes are
// shared: the tree's map, the parent's children and the visible rows hold
// them; parents are referenced weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "mainapp/scancore/file_key_hash.h"
#include "mainapp/scancore/result_tree.h"
#include "mainapp/scancore/scan_item_key.h"
#include "mainapp/windows/file_key_list.h"

struct VirtualTreeNode {
  uint8_t no_expandable_child = 0;  // set by the folder tree's flattening
  uint8_t expanded = 0;
  uint32_t depth = 0;
  uint32_t total_files = 0;     // filed here or anywhere below
  uint32_t matching_files = 0;  // the same, only files the filter accepts
  int check_state = 0;
  ScanItemComKey key;
  std::u16string name;
  FileKeyList files;  // filed directly here, in filing order
  std::weak_ptr<VirtualTreeNode> parent;
  std::vector<std::shared_ptr<VirtualTreeNode>> children;  // insertion order
};

using VirtualTreeNodePtr = std::shared_ptr<VirtualTreeNode>;
using VirtualTreeRows = std::vector<VirtualTreeNodePtr>;

class VirtualTree {
 public:
  // The root: depth 0, expanded.
  VirtualTree(std::u16string root_name, const ScanItemComKey& root_key);
  ~VirtualTree();
  VirtualTree(const VirtualTree&) = delete;
  VirtualTree& operator=(const VirtualTree&) = delete;

  const VirtualTreeNodePtr& Root() const { return root_; }
  // Null for a key the tree does not hold.
  VirtualTreeNode* Find(const ScanItemComKey& key) const;
  size_t NodeCount() const { return nodes_.size(); }

  // A new collapsed child of `parent`; null (nothing added) when `key` is
  // already in the tree or `parent` is not.
  VirtualTreeNode* AddNode(const ScanItemComKey& parent, std::u16string name, const ScanItemComKey& key);
  // Files `file` at the node `node` and counts it there and in every
  // ancestor (in the matching count too when `matches`). A checked node
  // becomes partly checked (true); its ancestors keep their states until
  // the next propagation. False, and nothing filed, for an unknown node.
  bool AddFile(const ScanItemComKey& node, const ScanItemComKey& file, bool matches);
  // The same for the files (the keys) of several records of one node,
  // `matching` of them accepted by the filter: one lookup and one walk up
  // for them all.
  bool AddFiles(const ScanItemComKey& node, std::span<const FileNodeRebuilRecord> files, uint32_t matching);
  // Room in the node's file list for `count` files in all, grown at least
  // twofold: a node also gets its files a few at a time.
  static void ReserveFiles(VirtualTreeNode& node, size_t count);
  // Whether the node of `key` is `node` or lies below it.
  bool IsInSubtree(const VirtualTreeNode& node, const ScanItemComKey& key) const;
  // Marks every ancestor of `node` expanded (the node keeps its flag).
  static void ExpandAncestors(VirtualTreeNode& node);

 private:
  VirtualTreeNodePtr root_;
  std::unordered_map<ScanItemComKey, VirtualTreeNodePtr, ScanItemComKeyHash> nodes_;
};

// What a check propagation reads and writes besides the nodes: the filter,
// and the selection store with the notices a tree view sends per node.
class CheckStateSink {
 public:
  virtual ~CheckStateSink() = default;
  virtual bool IsMatch(const ScanItemComKey& file) = 0;
  virtual bool IsFileChecked(const ScanItemComKey& file) = 0;
  virtual void SetFileChecked(const ScanItemComKey& file, bool checked) = 0;
  // The node's new state is set; store it (and tell whom it concerns).
  virtual void NodeStateWritten(const VirtualTreeNode& node) = 0;
};

// State 2 marks the node and its ancestors partly checked and stops. State 0
// or 1 goes to every node of the subtree (node first) and to the matching
// files filed there, then up: an ancestor takes the state when every
// counted child and every own file agrees, else it becomes partly checked,
// and so does every level above one that did. Other states: nothing.
void PropagateCheckState(VirtualTreeNode& node, int state, CheckStateSink& sink);

// Appends the expanded part of `tree` in depth-first preorder, children in
// insertion order. `skip_empty` (the folder tree) leaves out nodes without
// files and sets each shown node's no-expandable-child flag: 1 unless a
// child has files.
void FlattenTree(const VirtualTree& tree, bool skip_empty, VirtualTreeRows& rows);
