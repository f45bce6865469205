#include "mainapp/scancore/result_tree.h"

#include "common/log_writer.h"

MultiwayTree::MultiwayTree(std::shared_ptr<Node> root) : root_(std::move(root)) {
  if (root_)
    nodes_[root_->key] = root_;
}

MultiwayTree::~MultiwayTree() {
  // Every node ends up in `all` with its children moved out, so releasing a
  // node never releases a subtree below it.
  std::vector<std::shared_ptr<Node>> all;
  if (root_)
    all.push_back(std::move(root_));
  for (size_t i = 0; i < all.size(); ++i) {
    for (std::shared_ptr<Node>& child : all[i]->children)
      all.push_back(std::move(child));
    all[i]->children.clear();
  }
  nodes_.clear();
}

std::shared_ptr<Node> MultiwayTree::AddChild(const ScanItemComKey& parent, std::shared_ptr<FoldersInfo> data,
                                             const ScanItemComKey& child) {
  const auto it = nodes_.find(parent);
  if (it == nodes_.end()) {
    WriteLog(kLogTrace, u"MultiwayTree::AddChild", __LINE__, u"Scan_ASSERT");
    return nullptr;
  }
  auto node = std::make_shared<Node>();
  node->key = child;
  node->data = std::move(data);
  node->parent = it->second;
  it->second->children.push_back(node);
  nodes_[child] = node;
  return node;
}

std::shared_ptr<Node> MultiwayTree::AddFile(const ScanItemComKey& parent, std::shared_ptr<FilesInfo> file) {
  const auto it = nodes_.find(parent);
  if (it == nodes_.end()) {
    WriteLog(kLogTrace, u"MultiwayTree::AddFile", __LINE__, u"Scan_ASSERT");
    return nullptr;
  }
  it->second->files.push_back(std::move(file));
  return it->second;
}

Node* MultiwayTree::Find(const ScanItemComKey& key) const {
  const auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second.get();
}
