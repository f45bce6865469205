#include "engine/core/fat_table.h"

#include <algorithm>
#include <new>

#include "engine/core/le.h"

namespace kr {

const fat_entry_format kFat16Entries{2, 0xFFFF, 0xFFF0, 0xFFF7, 0xFFF8, 0xFFF8};
const fat_entry_format kFat32Entries{4, 0x0FFFFFFF, 0x0FFFFFF0, 0x0FFFFFF7, 0x0FFFFFF8, 0x0FFFFFF8};
const fat_entry_format kExfatEntries{4, 0xFFFFFFFF, 0x0FFFFFF0, 0x0FFFFFF7, 0x0FFFFFF8, 0xFFFFFFFF};

cluster_bitset::cluster_bitset(uint64_t cluster_end) {
  uint64_t words = cluster_end / 64 + 1;
  if (cluster_end == 0 || words > SIZE_MAX / sizeof(uint64_t))
    return;
  words_.reset(new (std::nothrow) uint64_t[words]());
  if (words_)
    word_count_ = words;
}

bool cluster_bitset::test(uint64_t cluster) const {
  return words_ && cluster / 64 < word_count_ && (words_[cluster / 64] >> (cluster % 64)) & 1;
}

void cluster_bitset::set(uint64_t cluster) {
  if (words_ && cluster / 64 < word_count_)
    words_[cluster / 64] |= uint64_t{1} << (cluster % 64);
}

void cluster_bitset::set_runs(const std::vector<run>& runs) {
  for (const run& r : runs)
    for (uint64_t c = r.start; c < r.start + r.count && c / 64 < word_count_; ++c)
      set(c);
}

void cluster_bitset::clear(uint64_t cluster) {
  if (words_ && cluster / 64 < word_count_)
    words_[cluster / 64] &= ~(uint64_t{1} << (cluster % 64));
}

fat_table::fat_table(const fat_entry_format& format, uint64_t cluster_count, uint64_t size_bytes)
    : format_(format), cluster_count_(std::min<uint64_t>(cluster_count, UINT32_MAX)) {
  if (size_bytes == 0 || size_bytes > SIZE_MAX)
    return;
  // calloc: a large table is zeroed lazily by the system, page by page as it
  // is filled.
  bytes_.reset(static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size_bytes))));
  if (bytes_)
    size_bytes_ = size_bytes;
}

uint32_t fat_table::entry(uint64_t n) const {
  if (!bytes_ || n >= cluster_end() || n >= size_bytes_ / format_.width)
    return format_.out_of_range;
  const uint8_t* at = bytes_.get() + n * format_.width;
  uint32_t value = format_.width == 2 ? load_le16(at) : load_le32(at);
  return value & format_.mask;
}

void fat_table::set_entry(uint64_t n, uint32_t value) {
  if (!bytes_ || n >= cluster_end() || n >= size_bytes_ / format_.width)
    return;
  uint8_t* at = bytes_.get() + n * format_.width;
  if (format_.width == 2)
    store_le16(at, static_cast<uint16_t>(value));
  else
    store_le32(at, value);
}

fat_link fat_table::classify(uint32_t value) const {
  if (value == 0)
    return fat_link::free;
  if (value >= format_.first_end)
    return fat_link::end;
  if (value == format_.bad)
    return fat_link::bad;
  if (value >= format_.first_reserved)
    return fat_link::reserved;
  if (value < 2)
    return fat_link::invalid;
  return fat_link::next;
}

bool fat_table::link(uint64_t cluster, uint32_t* next) const {
  uint32_t value = entry(cluster);
  if (classify(value) != fat_link::next || !valid_cluster(value))
    return false;
  *next = value;
  return true;
}

uint64_t fat_table::linkable_end() const { return std::min(cluster_end(), size_bytes_ / format_.width + 1); }

uint64_t fat_table::chain_length(uint32_t first, uint64_t limit) const {
  if (!valid_cluster(first))
    return 0;
  // No chain holds more clusters than the volume has.
  limit = std::min(limit, cluster_count_);
  std::lock_guard guard(walk_mutex_);
  if (!visited_)
    visited_.reset(new (std::nothrow) cluster_bitset(linkable_end()));
  cluster_bitset* seen = visited_ && visited_->valid() ? visited_.get() : nullptr;
  uint64_t length = 0;
  uint32_t cluster = first;
  while (length < limit) {
    if (seen && seen->test(cluster))
      break;  // a loop: the chain ends before its first repeat
    if (seen)
      seen->set(cluster);
    ++length;
    if (!link(cluster, &cluster))
      break;
  }
  // Clearing the walk's own bits costs what the walk did, not the volume.
  cluster = first;
  for (uint64_t i = 0; i < length && seen; ++i) {
    seen->clear(cluster);
    if (!link(cluster, &cluster))
      break;
  }
  return length;
}

bool fat_table::next_run(uint32_t* cursor, uint64_t* left, run* out) const {
  if (*left == 0 || !valid_cluster(*cursor))
    return false;
  uint64_t start = *cursor, count = 1;
  --*left;
  uint32_t next = 0;
  bool more = link(start + count - 1, &next);
  while (more && *left > 0 && next == start + count) {
    ++count;
    --*left;
    more = link(start + count - 1, &next);
  }
  *out = {start, count};
  *cursor = more && *left > 0 ? next : 0;
  if (*cursor == 0)
    *left = 0;
  return true;
}

void fat_table::append_runs(uint32_t first, uint64_t limit, std::vector<run>* runs) const {
  uint64_t left = chain_length(first, limit);
  uint32_t cursor = first;
  run r{};
  while (next_run(&cursor, &left, &r))
    runs->push_back(r);
}

std::optional<uint64_t> data_cluster_offset(uint64_t data_offset, uint64_t cluster_bytes, uint64_t cluster) {
  uint64_t in_data = 0, offset = 0;
  if (cluster < 2 || mul_overflows(cluster - 2, cluster_bytes, &in_data) ||
      add_overflows(data_offset, in_data, &offset))
    return std::nullopt;
  return offset;
}

namespace {

// The chain from `first` when it holds exactly `clusters` clusters, ends with
// an end mark and no live item owns any of it; empty otherwise.
std::vector<run> intact_chain(const fat_table& table, uint32_t first, uint64_t clusters, const cluster_use& use) {
  std::vector<run> runs;
  table.append_runs(first, clusters, &runs);
  uint64_t length = 0;
  for (const run& r : runs)
    length += r.count;
  if (runs.empty() || length != clusters)
    return {};
  const run& tail = runs.back();
  if (table.classify(table.entry(tail.start + tail.count - 1)) != fat_link::end)
    return {};
  for (const run& r : runs)
    for (uint64_t c = r.start; c < r.start + r.count; ++c)
      if (use.owned_by_live(c))
        return {};
  return runs;
}

}  // namespace

std::vector<run> deleted_file_runs(const fat_table& table, uint32_t first, uint64_t clusters, bool follow_chain,
                                   const cluster_use& use) {
  if (clusters == 0 || !table.valid_cluster(first))
    return {};
  if (follow_chain) {
    std::vector<run> chain = intact_chain(table, first, clusters, use);
    if (!chain.empty())
      return chain;
  }
  if (use.in_use(first))
    return {};
  std::vector<run> runs;
  uint64_t found = 0;
  for (uint64_t c = first; c < table.cluster_end() && found < clusters; ++c) {
    if (use.in_use(c))
      continue;
    if (!runs.empty() && runs.back().start + runs.back().count == c)
      ++runs.back().count;
    else
      runs.push_back({c, 1});
    ++found;
  }
  return runs;
}

void follow_cluster_chain(uint32_t first_cluster, std::vector<run>* runs, const fat_table* table,
                          uint64_t max_clusters) {
  if (!runs || first_cluster < 2)
    return;
  if (!table) {
    runs->push_back({first_cluster, 1});
    return;
  }
  if (!table->valid_cluster(first_cluster))
    return;
  table->append_runs(first_cluster, std::max<uint64_t>(max_clusters, 1), runs);
}

}  // namespace kr
