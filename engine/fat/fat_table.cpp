#include "engine/fat/fat_table.h"

#include <new>

#include "engine/core/fat_helpers.h"
#include "engine/fat/fat_raw.h"
#include "engine/kr_api.h"

namespace kr {

std::unique_ptr<fat_chain_table> fat_chain_table::read(int fd, const fat_geometry& geometry, uint64_t volume_start) {
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[geometry.fat_bytes]());
  if (!bytes)
    return nullptr;
  if (!read_fat_table(fd, static_cast<uint32_t>(geometry.fat_sectors), static_cast<uint16_t>(geometry.bytes_per_sector),
                      static_cast<uint16_t>(geometry.reserved_sectors), volume_start, bytes.get(), geometry.fat_bytes))
    return nullptr;
  return std::unique_ptr<fat_chain_table>(
      new (std::nothrow) fat_chain_table(geometry.kind, geometry.cluster_count, std::move(bytes), geometry.fat_bytes));
}

fat_chain_table::fat_chain_table(int kind, uint64_t cluster_count, std::unique_ptr<uint8_t[]> bytes, uint64_t size)
    : kind_(kind), cluster_count_(cluster_count), bytes_(std::move(bytes)), size_(bytes_ ? size : 0) {}

uint32_t fat_chain_table::entry(uint64_t cluster) const {
  if (kind_ == fs_kind_fat32) {
    if (cluster >= size_ / 4)
      return kFat32FirstEnd;
    return load_le32(bytes_.get() + cluster * 4) & kFat32EntryMask;
  }
  if (cluster >= size_ / 2)
    return kFat16FirstEnd;
  return load_le16(bytes_.get() + cluster * 2);
}

fat_link fat_chain_table::classify(uint32_t value) const {
  bool fat32 = kind_ == fs_kind_fat32;
  if (value == 0)
    return fat_link::free;
  if (value == 1)
    return fat_link::invalid;
  if (value >= (fat32 ? kFat32FirstEnd : kFat16FirstEnd))
    return fat_link::end;
  if (value == (fat32 ? kFat32Bad : kFat16Bad))
    return fat_link::bad;
  if (value >= (fat32 ? kFat32FirstReserved : kFat16FirstReserved))
    return fat_link::reserved;
  return fat_link::next;
}

bool fat_chain_table::link(uint64_t cluster, uint32_t* next) const {
  uint32_t value = entry(cluster);
  if (classify(value) != fat_link::next || !valid_cluster(value))
    return false;
  *next = value;
  return true;
}

uint64_t fat_chain_table::chain_length(uint32_t first, uint64_t limit) const {
  if (!valid_cluster(first))
    return 0;
  if (!seen_tried_) {
    seen_tried_ = true;
    seen_.reset(new (std::nothrow) uint64_t[(cluster_count_ + 2 + 63) / 64]());
  }
  auto bit = [&](uint64_t c) -> uint64_t& { return seen_[c / 64]; };
  auto mask = [](uint64_t c) { return uint64_t{1} << (c % 64); };
  uint64_t length = 0;
  uint32_t cluster = first;
  while (length < limit) {
    if (seen_) {
      if (bit(cluster) & mask(cluster))
        break;  // a loop: the chain ends before its first repeat
      bit(cluster) |= mask(cluster);
    }
    ++length;
    if (!link(cluster, &cluster))
      break;
  }
  if (seen_) {
    cluster = first;
    for (uint64_t i = 0; i < length; ++i) {
      bit(cluster) &= ~mask(cluster);
      if (!link(cluster, &cluster))
        break;
    }
  }
  return length;
}

bool fat_chain_table::next_run(uint32_t* cursor, uint64_t* left, run* out) const {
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

void fat_chain_table::append_runs(uint32_t first, uint64_t limit, std::vector<run>* runs) const {
  uint64_t left = chain_length(first, limit);
  uint32_t cursor = first;
  run r{};
  while (next_run(&cursor, &left, &r))
    runs->push_back(r);
}

}  // namespace kr
