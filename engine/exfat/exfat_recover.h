// An opened exFAT volume.
//
// Its quick scan loads the first FAT and the allocation bitmap, reads the root
// directory (or the folder a scan path names), reports every file and folder
// it finds, deleted ones included, walks subdirectories breadth first, pairs
// the recycle bin's items with their former paths and hands over to the deep
// scan when the host asks for it. It also recovers a reported file by
// copying its clusters into a new local file.
//
// Threads: one scan at a time on the host's scanning thread. The FAT and the
// allocation bitmap are replaced by each scan and only read afterwards;
// recoveries of reported items may run on another thread through the
// recovery descriptor. Every cluster number and length read from the medium
// is checked against the boot sector's geometry, and every read stays inside
// the volume.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/fat_table.h"
#include "engine/core/recover_impl.h"
#include "engine/exfat/allocation_bitmap.h"
#include "engine/exfat/entry_set.h"
#include "engine/exfat/exfat_geometry.h"
#include "engine/exfat/exfat_records.h"

namespace kr {

class exfat_recover : public recover_impl {
 public:
  exfat_recover(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep);

  bool scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) override;
  int fs_type() const override { return fs_kind_exfat; }
  uint64_t volume_bytes() const override;
  uint64_t total_sectors() const override;
  uint32_t cluster_bytes() const override;
  uint64_t cluster_offset(uint64_t cluster) const override;
  uint16_t sector_bytes() const override;
  bool verify_root(uint16_t sector_size) override;

  const std::shared_ptr<fat_table>& fat() const { return fat_; }
  const std::shared_ptr<allocation_bitmap>& allocation() const { return allocation_bitmap_; }
  // One past the highest cluster number.
  uint64_t cluster_end() const { return geometry_.cluster_end(); }
  uint32_t root_cluster() const { return geometry_.root_cluster; }

  // An item's valid bytes from its runs, then a hole up to its size.
  uint64_t stream_item_data(int fd, tagFileInfo& item, data_sink sink, void* context, controllerimpl* controller,
                            int* error) override;
  // The cluster heap as far as the device holds it: exFAT has no sparse files.
  uint64_t item_capacity() const override;
  // A deleted file's clusters as the allocation bitmap leaves them
  // (deleted_file_runs); everything else its own runs.
  std::vector<run> data_runs(const tagFileInfo& item) const override;

  // How a directory's runs were read chunk by chunk: all of it, all but
  // some unreadable sectors, nothing at all (or no buffer), or stopped by
  // the part function.
  enum class ReadEnd { done, partly_read, nothing_read, stopped };
  struct ReadOptions {
    bool poll_cancel = true;  // a cancelled scan leaves each run
  };
  // Hands each chunk's part (the bytes the size still covers) and its
  // absolute offset to `part`, which answers true to stop. Size -1 reads the
  // runs whole. Unreadable sectors are passed over: the parts on either side
  // of one are handed over apart, and `follows` is false for a part after
  // such a gap (true across the runs of a fragmented directory, whose entry
  // sets may straddle two clusters far apart).
  using PartFn = std::function<bool(std::span<const uint8_t> part, uint64_t offset, bool follows)>;
  ReadEnd read_directory(const std::vector<run>& runs, int64_t size, const ReadOptions& options, const PartFn& part);

  entry_set_geometry set_geometry() const;

 protected:
  // The common step, logging the creation's error number.
  bool recover_quick_item(tagFileInfo& item, const char16_t* destination, int* error) override;

 private:
  friend class exfat_scan;

  // The first FAT into memory. Errors: no_memory, fat_unusable.
  Status load_fat();
  void read_allocation_bitmap();
  // The root directory's runs; at least its first cluster.
  std::vector<run> root_cluster_runs(uint32_t cluster) const;
  // Marks every sector of the root that holds genuine entries.
  void mark_valid_root_sectors(const std::vector<run>& runs);
  // Reads the root directory's first sector.
  bool read_root_sector(std::vector<uint8_t>* sector);

  // Whether the boot sector gave a geometry; without one the defaults stand
  // (512-byte sectors and clusters, no clusters) and nothing is scanned.
  bool geometry_ok_ = false;
  exfat_geometry geometry_;
  std::shared_ptr<fat_table> fat_;
  std::shared_ptr<allocation_bitmap> allocation_bitmap_;
};

}  // namespace kr
