#include "engine/exfat/fat_table.h"

#include <algorithm>

#include "engine/core/le.h"

namespace kr {

namespace {
constexpr uint32_t kOutOfRange = 0xFFFFFFFF;
constexpr uint32_t kFirstReserved = 0x0FFFFFF0;
constexpr uint32_t kBad = 0x0FFFFFF7;
constexpr uint32_t kFirstEnd = 0x0FFFFFF8;
}  // namespace

fat_table::fat_table(uint64_t size_bytes, uint64_t cluster_end) : cluster_end_(cluster_end) {
  if (size_bytes == 0 || size_bytes > SIZE_MAX)
    return;
  // calloc: a large table is zeroed lazily by the system, page by page as it
  // is filled.
  bytes_.reset(static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size_bytes))));
  if (bytes_)
    size_bytes_ = size_bytes;
}

uint32_t fat_table::entry(uint64_t n) const {
  if (!bytes_ || n >= cluster_end_ || n >= size_bytes_ / 4)
    return kOutOfRange;
  return load_le32(bytes_.get() + n * 4);
}

void fat_table::set_entry(uint64_t n, uint32_t value) {
  if (bytes_ && n < cluster_end_ && n < size_bytes_ / 4)
    store_le32(bytes_.get() + n * 4, value);
}

int fat32_entry_kind(uint32_t value) {
  if (value == 0)
    return fat_entry_free;
  if (value >= kFirstEnd)
    return fat_entry_end;
  if (value == kBad)
    return fat_entry_bad;
  if (value >= kFirstReserved)
    return fat_entry_reserved;
  if (value < 2)
    return fat_entry_invalid;
  return fat_entry_next;
}

namespace {

// A link that continues the chain: a cluster number inside the volume.
bool is_link(uint32_t value, uint64_t cluster_end) {
  return value >= 2 && value < kFirstReserved && value < cluster_end;
}

class chain_walk {
 public:
  chain_walk(const fat_table* table, uint64_t cluster_end) : table_(table), cluster_end_(cluster_end) {}
  // The cluster after `cluster`, or 0 where the chain ends.
  uint32_t next(uint32_t cluster) const {
    uint32_t value = table_ ? table_->entry(cluster) : kOutOfRange;
    return is_link(value, cluster_end_) ? value : 0;
  }

  // How many distinct clusters the chain holds before it ends or comes back
  // to a cluster it passed, at most `limit`. Brent's cycle search: constant
  // memory. It finds a loop of lead-in m and length n by step 3 (m + n) + 2,
  // so a walk of 3 limit + 3 steps without one proves the first `limit`
  // clusters distinct.
  uint64_t distinct_clusters(uint32_t first, uint64_t limit) const {
    uint64_t steps = 0;
    if (mul_overflows(limit, 3, &steps) || add_overflows(steps, 3, &steps))
      steps = UINT64_MAX;
    uint32_t tortoise = first;
    uint32_t hare = next(first);
    uint64_t power = 1, cycle = 1, walked = 1;
    while (hare != tortoise) {
      if (hare == 0 || walked >= steps)
        return std::min(walked, limit);
      if (power == cycle) {
        tortoise = hare;
        power *= 2;
        cycle = 0;
      }
      hare = next(hare);
      ++cycle;
      ++walked;
    }
    // A loop of `cycle` clusters: it starts where two walkers `cycle` apart meet.
    tortoise = hare = first;
    for (uint64_t i = 0; i < cycle; ++i)
      hare = next(hare);
    uint64_t lead_in = 0;
    while (tortoise != hare) {
      tortoise = next(tortoise);
      hare = next(hare);
      ++lead_in;
    }
    return std::min(lead_in + cycle, limit);
  }

 private:
  const fat_table* table_;
  uint64_t cluster_end_;
};

}  // namespace

void follow_cluster_chain(uint32_t first_cluster, std::vector<run>* runs, const fat_table* table,
                          uint64_t max_clusters) {
  uint64_t cluster_end = table ? table->cluster_end() : UINT64_MAX;
  if (!runs || first_cluster < 2 || first_cluster >= cluster_end)
    return;
  chain_walk walk(table, cluster_end);
  // A damaged table may loop: the chain ends before its first repeated
  // cluster, and never holds more clusters than the volume.
  uint64_t limit = std::max<uint64_t>(1, std::min(max_clusters, cluster_end - 2));
  uint64_t budget = walk.distinct_clusters(first_cluster, limit);
  uint64_t start = first_cluster;
  uint64_t taken = 0;
  while (true) {
    uint64_t count = 1;
    uint32_t next = walk.next(static_cast<uint32_t>(start));
    // Follow the links while they stay contiguous.
    while (next != 0 && next == start + count && taken + count < budget)
      next = walk.next(static_cast<uint32_t>(start + count++));
    runs->push_back({start, count});
    taken += count;
    if (next == 0 || taken >= budget)
      return;
    start = next;
  }
}

}  // namespace kr
