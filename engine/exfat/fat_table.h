// A file allocation table held in memory with 32-bit entries (exFAT, FAT32),
// the classification of its entries, and the follower that turns a first
// cluster into runs. Shared by the exFAT and FAT scanners and the deep scan.
//
// A table is filled once on the scanning thread and only read afterwards, so
// it may be shared (through a shared pointer) with recoveries on other
// threads. Everything read from it is treated as hostile: cluster numbers
// outside the volume end a chain, and every walk is bounded.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/records.h"

namespace kr {

class fat_table {
 public:
  // Zeroed room for `size_bytes` of table (little-endian entries as on disk).
  // `cluster_end` is one past the highest cluster number of the volume
  // (cluster count + 2); entries at or beyond it are never read.
  fat_table(uint64_t size_bytes, uint64_t cluster_end);

  // False when the memory could not be had.
  bool valid() const { return bytes_ != nullptr; }
  uint8_t* data() { return bytes_.get(); }
  uint64_t size_bytes() const { return size_bytes_; }
  uint64_t cluster_end() const { return cluster_end_; }

  // Entry n; 0xFFFFFFFF outside the table or the volume's clusters.
  uint32_t entry(uint64_t n) const;
  // Ignored outside the table or the volume's clusters.
  void set_entry(uint64_t n, uint32_t value);

 private:
  struct free_deleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, free_deleter> bytes_;
  uint64_t size_bytes_ = 0;
  uint64_t cluster_end_;
};

// Kinds of a FAT entry by the FAT32 limits, also applied to exFAT's entries
// (so exFAT's end mark 0xFFFFFFFF and bad mark 0xFFFFFFF7 both read as end).
enum fat_entry_kind : int {
  fat_entry_invalid = -1,  // 1: no cluster
  fat_entry_free = 0,
  fat_entry_next = 1,  // the number of the next cluster
  fat_entry_reserved = 2,
  fat_entry_bad = 3,
  fat_entry_end = 4,
};
int fat32_entry_kind(uint32_t value);

// Appends the runs {start, count} of the chain that starts at first_cluster.
// A first cluster of 0, or one outside [2, cluster_end), appends nothing. The
// chain ends at a free, end, bad or reserved entry, at a link outside
// [2, cluster_end), and after max_clusters clusters; never after more
// clusters than the volume has, so a chain looping on a damaged volume ends.
// Without a table every lookup is out of range: one run of one cluster.
void follow_cluster_chain(uint32_t first_cluster, std::vector<run>* runs, const fat_table* table,
                          uint64_t max_clusters = UINT64_MAX);

}  // namespace kr
