// The deep scan's collector of FAT directory sectors met anywhere on the
// medium (record origin 1). Each sector's 32-byte entries become records: a
// "." entry starts a folder known by its own cluster, ".." names its parent's,
// subfolder entries give folders their names, and files join the folder
// being read. Sectors that follow each other continue one folder; the driver
// opens a lost folder ("Dir" and the sector number in hexadecimal) at each
// gap, unless a long name left open by the previous sector goes on.
//
// At the end of the scan the folders are linked by their ".." clusters (a
// link that would make a folder its own ancestor is refused), the cluster
// size is derived from two folders' sectors and cluster numbers, "$R" items
// get their former names, and the unlinked folders, the lost folders and the
// files found outside any folder are reported. Afterwards the collector
// copies and describes the files it reported: a file's data is read
// contiguously from its first cluster, placed by the derived geometry, or on
// a FAT volume by the volume's own; anywhere else an item that cannot be
// placed is listed but cannot be recovered.
//
// Parse and finish run on the scanning thread; recovery and extents on the
// host's threads afterwards, reading only what the finish left.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/deep/deep_collectors.h"
#include "engine/fat/fat_records.h"

namespace kr {

// A folder of the deep scan: its own cluster from its "." entry, its
// parent's from "..", and where its first sector was found.
class fat_folderinfo2 : public tagFatFolderInfoEx {
 public:
  uint64_t dot_cluster = 0;
  uint64_t source_offset = 0;  // absolute byte offset of its first sector
  uint64_t dotdot_cluster = 0;
};

class fat_sector_records : public deep_collector {
 public:
  using folder_ptr = std::shared_ptr<fat_folderinfo2>;
  using folder_map = std::map<uint64_t, folder_ptr>;

  struct subfolder_entry {
    name_ptr name;
    uint8_t attributes = 0;
  };

  explicit fat_sector_records(recover_impl& volume);

  bool take_sector(const deep_sector& sector) override;
  void finish() override;
  bool recover_file(tagFileInfo& item, int destination, int* error) override;
  void extents_json(const tagFileInfo& item, std::string* out) override;

  // Whether the sector's first entries go on with the entry the previous
  // directory sector left open.
  bool continues_pending_entry(const uint8_t* sector, uint32_t sector_bytes) const;
  // Parses one directory sector at absolute byte offset `offset`; true when
  // it held directory entries (or a long name that goes on in the next).
  bool parse_sector(const uint8_t* sector, uint32_t sector_bytes, uint64_t offset);
  // Absolute byte offset of a cluster; nothing when it cannot be placed.
  std::optional<uint64_t> cluster_offset(uint64_t cluster) const;
  uint64_t cluster_bytes() const { return cluster_bytes_; }

  // What the parse and the finish leave, for tests.
  const folder_map& folders_by_cluster() const { return folders_by_cluster_; }
  const folder_map& roots() const { return roots_; }
  const folder_map& lost_folders() const { return lost_folders_; }
  const tagFolderInfo::file_map& orphan_files() const { return orphan_files_; }
  const folder_ptr& current() const { return current_; }

 private:
  friend class fat_sector_parser;

  void start_lost_folder(uint64_t offset);
  // Forgets a lost folder when nothing was found in it.
  void drop_lost_folder_if_empty(const folder_ptr& folder);
  void derive_cluster_bytes();
  void link_folders();
  void name_recycled_subfolders(fat_folderinfo2& folder);
  std::u16string read_recycle_info(uint64_t cluster, uint64_t size) const;
  const subfolder_entry* find_subfolder_entry(uint64_t parent, uint64_t child) const;
  subfolder_entry* find_subfolder_entry_by_name(uint64_t parent, const std::u16string& name, uint64_t* child);
  void publish();

  recover_impl& volume_;
  const bool fat_volume_;
  std::shared_ptr<tagFatFileInfoEx> pending_;
  uint8_t lfn_sequence_ = 0;
  // What the long-name entries of pending_ say of their name: the checksum
  // they all carry, whether their sequence has held so far, and whether the
  // first of them holds the name's end.
  uint8_t lfn_checksum_ = 0;
  bool lfn_in_sequence_ = false;
  bool lfn_holds_end_ = false;
  folder_ptr current_;
  uint64_t cluster_bytes_ = 0;
  bool cluster_bytes_from_volume_ = false;
  bool finished_ = false;
  folder_map folders_by_cluster_;
  std::map<uint64_t, std::map<uint64_t, subfolder_entry>> subfolder_entries_;
  std::map<uint64_t, subfolder_entry> loose_subfolder_entries_;
  folder_map roots_;
  // The first folder by cluster: where cluster numbers are placed from.
  folder_ptr reference_;
  tagFolderInfo::file_map orphan_files_;
  folder_map lost_folders_;  // by the offset of their first sector
  std::map<uint64_t, name_ptr> recycled_paths_;
};

}  // namespace kr
