// A FAT16 or FAT32 volume: answers the engine's geometry questions, runs the
// quick scan (the directory walk of fat_dir_walk.h, then the recycle-bin
// pairing and, when the host wants it, the deep scan) and writes found files
// to destination files.
//
// Threads: scan on the host's scanning thread; recover_file, extents and
// path queries on any thread through the recovery descriptor (see
// recover_impl.h). The FAT and the sector bitmap live for one scan.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/fat_table.h"
#include "engine/core/recover_impl.h"
#include "engine/core/result.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/fat_records.h"

namespace kr {

class fat_recover : public recover_impl {
 public:
  // kind: 2 FAT16, 3 FAT32.
  fat_recover(int fd, int kind, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep);

  bool scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) override;
  int fs_type() const override { return kind_; }
  uint64_t volume_bytes() const override;
  uint64_t total_sectors() const override;
  uint32_t cluster_bytes() const override;
  uint64_t cluster_offset(uint64_t cluster) const override;
  uint16_t sector_bytes() const override;
  bool verify_root(uint16_t sector_size) override;
  // The data clusters as far as the device holds them.
  uint64_t item_capacity() const override;
  // A deleted file's clusters as its FAT and the last scan's live items
  // leave them (deleted_file_runs); everything else its own runs.
  std::vector<run> data_runs(const tagFileInfo& item) const override;

 private:
  // The scan after its path was split; an error ends it early.
  Status scan_body(std::shared_ptr<tagFolderInfo>* root_out, std::u16string root_name,
                   std::deque<std::u16string> components);

  // The FAT, and the live items' clusters of a whole walk (null otherwise),
  // for the deleted files of the scan that just ran.
  void keep_tables(std::shared_ptr<const fat_table> fat, std::shared_ptr<const cluster_bitset> live);

  int kind_;
  std::optional<fat_geometry> geometry_;  // empty when the boot sector cannot be trusted
  // Kept from the last whole walk for the recoveries of deleted files, which
  // may run on other threads: a new scan replaces them without disturbing a
  // recovery that holds them.
  std::atomic<std::shared_ptr<const fat_table>> fat_;
  std::atomic<std::shared_ptr<const cluster_bitset>> live_clusters_;  // clusters of live files and folders
};

}  // namespace kr
