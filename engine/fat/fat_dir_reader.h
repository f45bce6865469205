// Reading the directory data of a FAT16/FAT32 folder sector by sector: a
// cluster chain walked lazily run by run, or the fixed FAT16 root region. An
// unreadable sector is passed over alone (its cursor says so), so one bad
// sector never hides the rest of a directory.
//
// A fat_dir_cursor is the whole reading state of one directory and holds no
// data, so a walk can keep one per open folder at any depth; the bytes live
// in the reader's single buffer, re-read when a cursor comes back to it.
// Contiguous clusters are read together, in pieces of up to 64 clusters.
// Every read stays inside the volume. Scanning thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/fat_table.h"
#include "engine/core/parent_walk.h"
#include "engine/core/recover_impl.h"
#include "engine/core/sector_bitmap.h"
#include "engine/fat/fat_geometry.h"

namespace kr {

// Folders deeper than this below the walk's start are reported but not read:
// no path of that depth can be named on the systems that write FAT media.
constexpr uint32_t kFatMaxFolderDepth = kMaxFolderDepth;

// What every folder of one scan shares.
struct fat_walk_context {
  const recover_impl* volume = nullptr;  // cluster offsets, reads confined to the volume
  int fd = 0;                            // the scan descriptor
  const fat_geometry* geometry = nullptr;
  const fat_table* fat = nullptr;
  sector_bitmap* bitmap = nullptr;       // marks accounted sectors, tells visited folders; may be null
  controllerimpl* controller = nullptr;  // polled; may be null
  uint32_t max_depth = kFatMaxFolderDepth;
  cluster_bitset* live = nullptr;  // gets the clusters of live files and folders; may be null

  bool cancelled() const { return controller && controller->is_cancelled(); }
};

struct fat_dir_cursor {
  uint64_t extent_offset = 0;  // device offset of the current contiguous extent
  uint64_t extent_bytes = 0;
  uint64_t position = 0;       // bytes of the extent done, whole sectors
  uint32_t entry = 0;          // next entry in the sector at `position`
  uint32_t next_cluster = 0;   // first cluster of the next run; 0 when none
  uint64_t clusters_left = 0;  // clusters of the chain not yet in an extent
  bool resumed = false;        // coming back after a subfolder: read a short piece first
  bool gap = false;            // an unreadable sector was passed over; the reader of entries clears it
};

class fat_dir_reader {
 public:
  explicit fat_dir_reader(const fat_walk_context& context);

  // False when the buffer could not be allocated.
  bool ok() const { return buffer_ != nullptr; }

  // A folder's chain from its first cluster, at most one directory's worth of
  // clusters (65536 entries); empty for an invalid cluster.
  fat_dir_cursor chain_cursor(uint32_t first_cluster) const;
  // The FAT16 root region.
  fat_dir_cursor root_region_cursor() const;

  // The sector the cursor stands on, read when needed, and its device
  // offset; null at the directory's end. Stays valid until the next read.
  uint8_t* current_sector(fat_dir_cursor& cursor, uint64_t* device_offset);
  void next_sector(fat_dir_cursor& cursor) const;

  uint32_t sector_bytes() const { return context_.geometry->bytes_per_sector; }

 private:
  bool next_extent(fat_dir_cursor& cursor) const;

  const fat_walk_context& context_;
  uint64_t piece_bytes_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t buffered_offset_ = 0;
  uint64_t buffered_bytes_ = 0;
};

}  // namespace kr
