// The journal analysis of one NTFS scan (logfile_journal). The $LogFile keeps
// the recent metadata changes of the volume: when an item is deleted, the
// record that removes its name from its folder still carries the whole index
// entry (name, parent, times, size); other records carry FILE-record images
// or the clusters freed. From these the analysis rebuilds deleted files and
// folders that the MFT can no longer show, keeps every version of an item by
// its LSN, finds where each deleted file's data lies, links the deleted items
// into folder trees of their own and hands them to the folder-tree
// collector.
//
// The data of a version without runs is taken from its own FILE record only
// while that record still describes it (ntfs_file_data.h); otherwise the
// version is listed without data.
//
// Scanning thread only. The histories own the versions until they are handed
// over; the collector keeps what it was given. A stop of the controller ends
// the page walk; what was gathered is still linked and handed over.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/ntfs_file_data.h"
#include "engine/ntfs/ntfs_records.h"
#include "engine/ntfs/ntfs_stream.h"

namespace kr::ntfs {

// Every version of one record number, by LSN.
template <typename Record>
struct record_history {
  // Versions that carry data (FILE-record images, renamed entries); files
  // only. A source of runs and sizes, never handed over.
  std::map<uint64_t, std::shared_ptr<Record>> content;
  // Versions made from deleted index entries; only these are handed over.
  std::map<uint64_t, std::shared_ptr<Record>> deleted;
  // For every deleted version: the folder its entry came from, and its LSN.
  std::multimap<uint64_t, uint64_t> parents;
};
using file_history = record_history<tagNtfsFileInfoEx>;
using folder_history = record_history<tagNtfsFolderInfoEx>;

// The state of one chain of log records: from a record that starts a chain
// (previous and undo-next LSN both 0) to the next one or to the end of a
// transaction.
struct User_RecordInfo {
  std::shared_ptr<tagNtfsFileInfoEx> file;
  std::shared_ptr<tagNtfsFolderInfoEx> folder;
  uint64_t lsn = 0;  // of the chain's last file deletion
  // Whether `file` / `folder` already sits in a history: a later entry of
  // the chain then works on a copy, so a recorded version never changes.
  bool file_recorded = false;
  bool folder_recorded = false;
};

class logfile_journal {
 public:
  // `mode` becomes the origin of the records made (0 quick scan, 2 deep
  // scan).
  logfile_journal(uint8_t mode, controllerimpl* controller);

  // The whole analysis of `data` (the journal's bytes, repaired in place):
  // `io` gives the descriptor and the geometry the FILE-record images and
  // the reader use. Nothing happens without a collector or a reader.
  void analyse(std::span<uint8_t> data, file_node_info* collector, const volume_io& io, ntfs_file_data* reader);

  // Hands the remaining deleted versions of one folder to the collector: a
  // version whose parent is a known folder is added with everything linked
  // under it and leaves the history; with `publish_lost`, in a whole-volume
  // scan, the others are reported with their subtrees as path lost (2) and
  // stay.
  void emit_folder_versions(folder_history& history, file_node_info& collector, bool publish_lost);
  // emit_folder_versions for every folder history in record-number order.
  void emit_all_folder_versions(file_node_info& collector, bool publish_lost);

  const std::map<uint64_t, file_history>& files() const { return files_; }
  const std::map<uint64_t, folder_history>& folders() const { return folders_; }

 private:
  void apply_record(std::span<const uint8_t> record);
  void apply_image(std::span<const uint8_t> image, uint64_t lsn);
  void apply_entry_deleted(std::span<const uint8_t> entry, uint64_t lsn);
  void apply_entry_added(std::span<const uint8_t> entry, uint64_t lsn);
  void apply_clusters_freed(std::span<const uint8_t> pairs);
  void resolve_runs(file_history& history, file_node_info& collector, ntfs_file_data& reader);
  void runs_from_tree_or_record(const tagNtfsFileInfoEx& version, file_node_info& collector, ntfs_file_data& reader,
                                std::vector<run>* runs, uint64_t* size);
  static std::shared_ptr<tagNtfsFileInfoEx> latest_before(const file_history& history, uint64_t lsn);
  static void link_files(file_history& history, uint64_t folder, folder_history& folder_versions);
  static bool attach_file(folder_history& folder_versions, uint64_t lsn,
                          const std::shared_ptr<tagNtfsFileInfoEx>& file);
  static void link_folders(folder_history& child, uint64_t parent, folder_history& parent_versions);
  static void emit_subtree(file_node_info& collector, const std::shared_ptr<tagNtfsFolderInfoEx>& folder);

  uint8_t mode_;
  controllerimpl* controller_;
  volume_io io_;
  std::map<uint64_t, file_history> files_;
  std::map<uint64_t, folder_history> folders_;
  std::optional<User_RecordInfo> chain_;
};

}  // namespace kr::ntfs
