// The deep scan's NTFS collector: FILE records met anywhere on the medium
// (the MFT may be damaged, the boot sector gone, the medium not NTFS at all)
// are parsed like the quick scan's into a tree of their own. Where each
// record number was found is remembered (rebuild_mft), so that attribute
// lists and resident data are followed without an MFT; the cluster size is
// estimated from what was parsed; at the end the tree is built, a $LogFile
// found is analysed and the recycle bin paired. Afterwards the collector
// recovers and describes the items it reported (origin 2).
//
// Deep-scan thread while scanning; the recovery thread afterwards, never at
// the same time. The collector lives as long as its volume's deep-scan
// driver and keeps every item it reported alive.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/copy.h"
#include "engine/deep/deep_collectors.h"
#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/ntfs_file_data.h"

namespace kr {
class recover_impl;
}

namespace kr::ntfs {

inline constexpr uint32_t kDeepRecordBytes = 1024;
// The largest NTFS cluster: an estimate is never larger.
inline constexpr uint32_t kLargestClusterBytes = 2u << 20;

// Where each FILE record number was found on the device; a later sighting
// replaces an earlier one.
class rebuild_mft {
 public:
  void add(uint64_t record, uint64_t offset) { offsets_[record] = offset; }
  bool contains(uint64_t record) const { return offsets_.count(record) != 0; }
  // The record's 1024 bytes (not repaired) and its offset; with sectors
  // above 512 bytes the whole sector holding it is read. False when the
  // number was never found or the read falls short.
  bool read_record(int fd, uint64_t record, std::vector<uint8_t>* out, uint64_t* offset_out,
                   uint16_t sector_bytes) const;
  record_source source(int fd, uint16_t sector_bytes) const;

 private:
  std::map<uint64_t, uint64_t> offsets_;
};

// `unit` when value < unit, else unit × 2^k for the smallest k that reaches
// value.
uint64_t round_up_pow2_units(uint64_t value, uint16_t unit);

class file_node_info2 : public file_node_info, public ntfs_file_data {
 public:
  explicit file_node_info2(recover_impl& volume);

  // Items found by the deep scan are never marked deleted.
  void add_file(uint64_t parent, file_ptr file) override;
  // A folder gets status 1 in the root, else its linked parent's or 2.
  void add_folder(uint64_t parent, folder_ptr folder) override;
  void before_finish() override;
  void after_finish() override;
  // Estimates the cluster size, then builds and reports the tree; nothing
  // when no size could be estimated.
  void finish(std::shared_ptr<tagFolderInfo>* root_out) override;
  bool first_parent_only() const override { return true; }
  bool record_data_runs(int fd, const tagNtfsFileInfoEx& version, std::vector<run>* runs, uint64_t* size,
                        controllerimpl* controller) override;

  // Remembers where a record was found.
  void add_record_offset(uint64_t record, uint64_t offset) { record_map_.add(record, offset); }
  // Keeps the journal's record aside: the tree drops system records.
  void note_logfile(const file_ptr& file) { logfile_ = file; }
  uint64_t cluster_bytes() const { return cluster_bytes_; }
  void set_cluster_bytes(uint64_t bytes) { cluster_bytes_ = bytes; }
  // The estimate from the parked files and the volume's boot sector.
  uint64_t estimate_cluster_bytes() const;

  // Writes an item's data to a destination descriptor; true when exactly
  // its size was written.
  bool copy_data(const tagFileInfo& item, int destination, int* error);
  // An item's whole data, or null unless exactly its size could be read.
  std::unique_ptr<write_buffer_info> read_file_data(const tagFileInfo& item, controllerimpl* controller);
  void extents_json(const tagFileInfo& item, std::string* out) const;

  // The reading geometry of the estimated cluster size on `fd`.
  volume_io io(int fd, controllerimpl* controller) const;

 private:
  void pair_recycle_bin();

  recover_impl& volume_;
  uint64_t cluster_bytes_ = 0;
  rebuild_mft record_map_;
  file_ptr logfile_;
  std::shared_ptr<ntfs_root_folder> keeper_;
};

class ntfs_sector_records : public deep_collector {
 public:
  explicit ntfs_sector_records(recover_impl& volume);

  // Parses the FILE record at the sector (every 1024-byte slot of a larger
  // sector) and remembers where each was found.
  bool take_sector(const deep_sector& sector) override;
  void finish() override;
  bool recover_file(tagFileInfo& item, int destination, int* error) override;
  void extents_json(const tagFileInfo& item, std::string* out) override;

  file_node_info2& node_info() { return *node_info_; }

 private:
  void take_record(std::span<uint8_t> record, uint64_t offset);

  recover_impl& volume_;
  std::shared_ptr<file_node_info2> node_info_;
  std::vector<uint8_t> record_buffer_;
};

}  // namespace kr::ntfs
