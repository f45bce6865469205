// The pieces of the result tree (DataThreadManager): the folder and file
// records as the engine handed them over, the tree nodes, one tree of
// folders per opened volume or region, and the change records the left-bar
// trees of the result page take to rebuild themselves.
//
// A key is (volume, status group, context): the same engine folder may stand
// in several groups, each time as its own node sharing one FoldersInfo. A
// group root is (volume, g, g) below the volume root (volume, 0, volume).
//
// Everything here lives on the DATA thread and takes no lock. Records own
// the engine's host record and free it with host_free when the last shared
// pointer goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mainapp/scancore/file_key_hash.h"
#include "mainapp/scancore/host_record.h"
#include "mainapp/scancore/scan_item_key.h"

struct FoldersInfo {
  uintptr_t volume = 0;
  uint32_t group = 0;
  uintptr_t context = 0;
  HostRecord record;
  int64_t time = 0;
  // The name of a root the tree made itself; the record's name points here.
  std::u16string own_name;
};

// One per file of a scan: kept small (the words are ordered to pack).
struct FilesInfo {
  uintptr_t volume = 0;
  uintptr_t context = 0;
  HostRecord record;
  int64_t time = 0;
  uint32_t group = 0;
  int status = 0;  // directory_status as received
};

struct Node {
  ScanItemComKey key;
  std::shared_ptr<FoldersInfo> data;
  std::weak_ptr<Node> parent;  // empty for the volume root
  std::vector<std::shared_ptr<FilesInfo>> files;
  std::vector<std::shared_ptr<Node>> children;  // in insertion order
};

// A file placed below a folder node.
struct FileNodeRebuilRecord {
  ScanItemComKey parent;
  ScanItemComKey key;
};

// A folder node made or renamed (parent (0, 0, 0) for a rename).
struct TreeNodeRebuilRecord {
  ScanItemComKey parent;
  ScanItemComKey key;
  std::u16string name;
};

// A file filed under an extension.
struct TypeNodeRecord {
  std::u16string extension;
  uintptr_t volume = 0;
  uint32_t group = 0;
  uintptr_t context = 0;
};

// The folders of one opened volume or region, found by key. Torn down
// without recursion, so a folder chain of any depth from a damaged medium
// cannot exhaust the stack.
class MultiwayTree {
 public:
  explicit MultiwayTree(std::shared_ptr<Node> root);
  ~MultiwayTree();
  MultiwayTree(const MultiwayTree&) = delete;
  MultiwayTree& operator=(const MultiwayTree&) = delete;

  // A new node below `parent` (entered under `child`, replacing an older
  // entry of that key); empty, with "Scan_ASSERT", when the parent is unknown.
  std::shared_ptr<Node> AddChild(const ScanItemComKey& parent, std::shared_ptr<FoldersInfo> data,
                                 const ScanItemComKey& child);
  // Appends the file to the parent's files and returns the parent; empty,
  // with "Scan_ASSERT", when the parent is unknown.
  std::shared_ptr<Node> AddFile(const ScanItemComKey& parent, std::shared_ptr<FilesInfo> file);

  Node* Find(const ScanItemComKey& key) const;
  const std::shared_ptr<Node>& Root() const { return root_; }
  size_t NodeCount() const { return nodes_.size(); }

 private:
  std::shared_ptr<Node> root_;
  std::unordered_map<ScanItemComKey, std::shared_ptr<Node>, ScanItemComKeyHash> nodes_;
};
