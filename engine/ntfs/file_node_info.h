// The folder-tree collector of one NTFS scan. The MFT lists records by number,
// not in folder order: this links each result record under the folder its
// parent record number names, reports it to the host the moment it is
// linked, parks what cannot be linked yet, and at the end resolves what is
// left (lost folders and files are reported with "path lost"). It also keeps
// the white list of a folder scan and the folders below system folders, whose
// contents are never reported.
//
// Scanning thread only; the host's `data` callback is called from inside
// add_file, add_folder, resolve_pending and finish. Owned by the volume after
// the scan.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/ntfs_records.h"

namespace kr::ntfs {

class file_node_info {
 public:
  using folder_ptr = std::shared_ptr<tagNtfsFolderInfoEx>;
  using file_ptr = std::shared_ptr<tagNtfsFileInfoEx>;

  explicit file_node_info(bool whole_volume);
  virtual ~file_node_info();
  file_node_info(const file_node_info&) = delete;
  file_node_info& operator=(const file_node_info&) = delete;

  virtual void add_file(uint64_t parent, file_ptr file);
  virtual void add_folder(uint64_t parent, folder_ptr folder);
  virtual void before_finish() {}
  virtual void after_finish() {}
  virtual void resolve_pending();
  virtual void finish(std::shared_ptr<tagFolderInfo>* root_out);
  // Whether an item whose parent has several instances goes under the first
  // one only (otherwise a copy goes under each).
  virtual bool first_parent_only() const { return false; }

  attribute_list_mgr& manager() { return *manager_; }
  void set_root(uint64_t root) { root_ = root; }
  uint64_t root() const { return root_; }
  bool whole_volume() const { return whole_volume_; }

  // Registers a folder instance without reporting it (the root, path folders).
  void register_folder(const folder_ptr& folder);
  bool has_folder(uint64_t record) const { return folders_.count(record) != 0; }
  // The folder instances registered under a record number.
  std::vector<folder_ptr> folder_instances(uint64_t record) const;

  bool is_whitelisted(uint64_t n) const { return white_list_.empty() || white_list_.count(n); }
  void add_to_whitelist(uint64_t n) { white_list_.insert(n); }
  bool is_skipped_record(uint64_t n) const;
  // Record numbers below 15 other than the root.
  static bool is_system_record(uint64_t n) { return n < kFirstUserRecord && n != kRootRecord; }

  // Lost items are reported outside the tree; whoever holds the root must
  // keep them alive, so they are handed to it.
  void set_keeper(std::shared_ptr<ntfs_root_folder> keeper) { keeper_ = std::move(keeper); }
  // Keeps a reported item alive as long as the collector.
  void keep(std::shared_ptr<void> item) { kept_.push_back(std::move(item)); }

  // What the journal analysis asks of the tree. A folder is known when it
  // passes the white list and has a registered instance.
  bool is_known_folder(uint64_t n) const { return is_whitelisted(n) && has_folder(n); }
  // The first file with own record number `file` among the files of the
  // instances of folder `folder`.
  file_ptr find_file_in_folder(uint64_t folder, uint64_t file) const;
  // Reports a file (256) while its parent folder is alive.
  static void report_if_parented(const std::shared_ptr<tagFileInfo>& file);
  // Registers and reports (1) a folder while its parent is alive and passes
  // the white list; a non-empty white list takes the folder in.
  void register_and_report_folder(const folder_ptr& folder);
  // Reports the folder, its files, then each subfolder the same way, all
  // with `status`.
  static void publish_subtree(int status, const std::shared_ptr<tagFolderInfo>& folder);

  // Files waiting for their parent folder, by parent record number.
  const std::map<uint64_t, std::vector<file_ptr>>& parked_files() const { return parked_files_; }
  // Every registered folder instance, by own record number.
  const std::multimap<uint64_t, folder_ptr>& folders() const { return folders_; }

 protected:
  // Links the item under every registered instance of `parent` (a copy for
  // each further instance), or under the first one only.
  void link_file(uint64_t parent, const file_ptr& file, bool first_only);
  void link_folder(uint64_t parent, const folder_ptr& folder, bool first_only);
  void resolve_folder_passes(bool first_only);
  void resolve_files(bool report_lost);
  void resolve_lost_folders();
  // Links the folders parked under `parent`, or reports them as lost.
  void resolve_parked_entry(uint64_t parent, std::vector<folder_ptr>& children);

 private:
  bool whole_volume_;
  uint64_t root_ = 0;
  std::unique_ptr<attribute_list_mgr> manager_;
  std::multimap<uint64_t, folder_ptr> folders_;
  std::map<uint64_t, std::vector<folder_ptr>> parked_folders_;
  std::map<uint64_t, std::vector<file_ptr>> parked_files_;
  std::set<uint64_t> white_list_;
  std::set<uint32_t> skipped_;
  std::shared_ptr<ntfs_root_folder> keeper_;
  std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace kr::ntfs
