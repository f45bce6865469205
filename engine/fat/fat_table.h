// The first FAT of a FAT16/FAT32 volume in memory, read once per scan, and
// the following of cluster chains through it.
//
// Every chain is bounded: it ends at an end mark, at a free, bad or reserved
// entry, at a link to a cluster outside [2, cluster count + 2), at the first
// cluster it would visit twice, or after a caller's limit of clusters. So a
// looping or cross-linked FAT never hangs a scan nor grows a run list without
// bound. Used on the scanning thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/records.h"
#include "engine/fat/fat_geometry.h"

namespace kr {

enum class fat_link { free, invalid, next, reserved, bad, end };

class fat_chain_table {
 public:
  // Reads the first FAT of the volume; null when memory runs out or the read
  // comes back short.
  static std::unique_ptr<fat_chain_table> read(int fd, const fat_geometry& geometry, uint64_t volume_start);

  // A table over the given FAT bytes (hand-built volumes).
  fat_chain_table(int kind, uint64_t cluster_count, std::unique_ptr<uint8_t[]> bytes, uint64_t size);

  // The entry of a cluster (FAT32 masked to 28 bits); an index beyond the
  // table reads as end of chain.
  uint32_t entry(uint64_t cluster) const;
  fat_link classify(uint32_t value) const;

  // How many clusters the chain from `first` holds, at most `limit`.
  uint64_t chain_length(uint32_t first, uint64_t limit) const;
  // Appends the chain from `first` as runs of contiguous clusters, at most
  // `limit` clusters.
  void append_runs(uint32_t first, uint64_t limit, std::vector<run>* runs) const;
  // One run of a chain walked lazily: from *cursor, at most *left clusters.
  // Afterwards *cursor is the next run's first cluster (0 at the end) and
  // *left what remains. False when nothing is left. `left` must come from
  // chain_length, which stops before any repeat.
  bool next_run(uint32_t* cursor, uint64_t* left, run* out) const;

  uint64_t cluster_count() const { return cluster_count_; }

 private:
  // The cluster a valid link of `cluster` leads to; false at the chain's end.
  bool link(uint64_t cluster, uint32_t* next) const;
  bool valid_cluster(uint64_t cluster) const { return cluster >= 2 && cluster < cluster_count_ + 2; }

  int kind_;
  uint64_t cluster_count_;
  std::unique_ptr<uint8_t[]> bytes_;
  uint64_t size_;
  // One bit per cluster, set while chain_length walks and cleared after:
  // finds the first repeated cluster of a loop. Empty when memory ran out
  // (the limit alone then bounds the walk).
  mutable std::unique_ptr<uint64_t[]> seen_;
  mutable bool seen_tried_ = false;
};

}  // namespace kr
