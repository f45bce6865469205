// A file allocation table in memory and the following of cluster chains
// through it: one table and one walker for FAT16, FAT32 and exFAT, which
// differ only in the width of their entries and the values that mark the
// free, bad, reserved and last clusters.
//
// Everything read from a table is hostile. Every chain is bounded: it ends at
// an end mark, at a free, bad or reserved entry, at a link to a cluster
// outside [2, cluster count + 2), before the first cluster it would visit
// twice (a bitset of visited clusters finds it), or after the caller's limit,
// and never holds more clusters than the volume has. So a looping or
// cross-linked FAT never hangs a scan nor grows a run list without bound.
//
// Threads: a table is filled once on the scanning thread and only read
// afterwards, so it may be shared (through a shared pointer) with other
// threads. Walks share one visited-cluster bitset and are serialised by a
// mutex.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/records.h"

namespace kr {

// What an entry says about the chain (the numbers are the exFAT scanner's
// entry kinds).
enum class fat_link : int {
  invalid = -1,  // 1: no cluster
  free = 0,
  next = 1,  // the number of the next cluster
  reserved = 2,
  bad = 3,
  end = 4,
};

// The width and the special values of one kind of table. exFAT entries are
// read with the FAT32 limits, unmasked, so its end mark 0xFFFFFFFF and its
// bad mark 0xFFFFFFF7 both read as the end of a chain.
struct fat_entry_format {
  uint32_t width;           // bytes per entry: 2 or 4
  uint32_t mask;            // FAT32 keeps 28 bits; the top four are reserved
  uint32_t first_reserved;  // [first_reserved, bad) and (bad, first_end): reserved
  uint32_t bad;
  uint32_t first_end;     // this and above: end of chain
  uint32_t out_of_range;  // what a lookup outside the table reads as
};
extern const fat_entry_format kFat16Entries;
extern const fat_entry_format kFat32Entries;
extern const fat_entry_format kExfatEntries;

// One bit per cluster number; empty (every test false, every set ignored)
// when its memory could not be had.
class cluster_bitset {
 public:
  explicit cluster_bitset(uint64_t cluster_end);
  bool valid() const { return words_ != nullptr; }
  bool test(uint64_t cluster) const;
  void set(uint64_t cluster);
  void clear(uint64_t cluster);
  // Sets every cluster of the runs.
  void set_runs(const std::vector<run>& runs);

 private:
  std::unique_ptr<uint64_t[]> words_;
  uint64_t word_count_ = 0;
};

class fat_table {
 public:
  // Zeroed room for `size_bytes` of entries (little-endian, as on disk) of a
  // volume with `cluster_count` data clusters; check valid().
  fat_table(const fat_entry_format& format, uint64_t cluster_count, uint64_t size_bytes);

  // False when the memory could not be had.
  bool valid() const { return bytes_ != nullptr; }
  uint8_t* data() { return bytes_.get(); }
  uint64_t size_bytes() const { return size_bytes_; }
  uint64_t cluster_count() const { return cluster_count_; }
  // One past the highest cluster number.
  uint64_t cluster_end() const { return cluster_count_ + 2; }
  bool valid_cluster(uint64_t cluster) const { return cluster >= 2 && cluster < cluster_end(); }
  // Bounds the clusters a chain can link to: only those with an entry in the
  // table, so a claimed cluster count beyond the table costs nothing.
  uint64_t linkable_end() const;

  // Entry n, masked; the format's out_of_range value beyond the table or
  // the volume's clusters.
  uint32_t entry(uint64_t n) const;
  // Ignored beyond the table or the volume's clusters.
  void set_entry(uint64_t n, uint32_t value);
  fat_link classify(uint32_t value) const;

  // How many clusters the chain from `first` holds, at most `limit`.
  [[nodiscard]] uint64_t chain_length(uint32_t first, uint64_t limit) const;
  // Appends the chain from `first` as runs of contiguous clusters, at most
  // `limit` clusters.
  void append_runs(uint32_t first, uint64_t limit, std::vector<run>* runs) const;
  // One run of a chain walked lazily: from *cursor, at most *left clusters.
  // Afterwards *cursor is the next run's first cluster (0 at the end) and
  // *left what remains. False when nothing is left. `left` must come from
  // chain_length, which stops before any repeat.
  bool next_run(uint32_t* cursor, uint64_t* left, run* out) const;

 private:
  struct free_deleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // The cluster a valid link of `cluster` leads to; false at the chain's end.
  bool link(uint64_t cluster, uint32_t* next) const;

  fat_entry_format format_;
  uint64_t cluster_count_;
  std::unique_ptr<uint8_t, free_deleter> bytes_;
  uint64_t size_bytes_ = 0;
  // Made on the first walk; stays empty when memory ran out (the limit
  // alone then bounds a walk).
  mutable std::mutex walk_mutex_;
  mutable std::unique_ptr<cluster_bitset> visited_;
};

// Bytes from the start of a FAT16, FAT32 or exFAT volume to a cluster: the
// clusters count from 2 at `data_offset`. None below cluster 2 or when the
// sum would not fit 64 bits.
std::optional<uint64_t> data_cluster_offset(uint64_t data_offset, uint64_t cluster_bytes, uint64_t cluster);

// Where the data of a deleted file lies, given its first cluster and the
// clusters its size needs. A deleted file's chain is usually freed with it,
// and the clusters after its first may hold live files written around it:
//  - a chain still intact (exactly `clusters` long, ending with an end mark,
//    and none of it owned by a live item) is followed, when `follow_chain`;
//  - otherwise, when the first cluster is free, the first `clusters` clusters
//    from it on that are not in use, skipping those of live files;
//  - otherwise nothing: a live file took its start, the data is gone.
// `in_use` tells allocated clusters (the FAT's entry, exFAT's allocation
// bitmap); `owned_by_live` the clusters of live items (may be the same).
// Fewer clusters than asked come back when the volume ends first.
struct cluster_use {
  std::function<bool(uint64_t)> in_use;
  std::function<bool(uint64_t)> owned_by_live;
};
std::vector<run> deleted_file_runs(const fat_table& table, uint32_t first, uint64_t clusters, bool follow_chain,
                                   const cluster_use& use);

// Appends the runs of the chain that starts at first_cluster: at least one
// cluster, at most max_clusters and never more than the volume has. A first
// cluster outside [2, cluster count + 2) appends nothing. Without a table
// (directory sectors found by the deep scan) a chain is its first cluster.
void follow_cluster_chain(uint32_t first_cluster, std::vector<run>* runs, const fat_table* table,
                          uint64_t max_clusters = UINT64_MAX);

}  // namespace kr
