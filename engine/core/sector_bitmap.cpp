#include "engine/core/sector_bitmap.h"

#include <new>

#include "engine/core/fat_helpers.h"
#include "engine/core/volume_io.h"
#include "engine/kr_api.h"

namespace kr {

sector_bitmap::sector_bitmap(uint64_t start, uint32_t cluster_bytes, uint16_t unit_bytes, uint64_t unit_count, int kind,
                             std::shared_ptr<_boot_sector> boot)
    : start_(start), cluster_bytes_(cluster_bytes), unit_bytes_(unit_bytes), kind_(kind), boot_(std::move(boot)) {
  uint64_t bytes = unit_count / 8 + (unit_count % 8 ? 1 : 0);
  if (bytes == 0 || bytes > (uint64_t{1} << 40))
    return;
  bits_.reset(new (std::nothrow) uint8_t[bytes]());
  if (bits_)
    byte_count_ = bytes;
}

void sector_bitmap::set(uint64_t unit) {
  if (bits_ && unit / 8 < byte_count_)
    bits_[unit / 8] |= static_cast<uint8_t>(1u << (unit % 8));
}

bool sector_bitmap::test(uint64_t unit) const {
  return bits_ && unit / 8 < byte_count_ && (bits_[unit / 8] >> (unit % 8)) & 1;
}

uint64_t sector_bitmap::cluster_position(uint64_t cluster) const {
  if (!boot_)
    return 0;
  switch (kind_) {
    case fs_kind_fat16: return fat16_cluster_offset(boot_.get(), cluster, start_);
    case fs_kind_fat32: return fat32_cluster_offset(boot_.get(), cluster, start_);
    case fs_kind_exfat: return exfat_cluster_offset(boot_.get(), cluster, start_);
    default: {
      uint64_t bytes = 0;
      if (mul_overflows(cluster, cluster_bytes_, &bytes) || add_overflows(bytes, start_, &bytes))
        return 0;
      return bytes;
    }
  }
}

bool sector_bitmap::test_offset(uint64_t cluster) const {
  if (unit_bytes_ == 0)
    return false;
  return test((cluster_position(cluster) - start_) / unit_bytes_);
}

void sector_bitmap::mark_runs(const std::vector<run>* runs, int64_t size) {
  if (!runs || unit_bytes_ == 0 || size <= 0 || !bits_)
    return;
  uint64_t remaining = static_cast<uint64_t>(size);
  for (const run& r : *runs) {
    if (remaining == 0)
      break;
    if (kind_ == fs_kind_ntfs && r.start == 0)
      continue;  // sparse: no clusters on disk
    uint64_t position = cluster_position(r.start);
    if (position < start_)
      continue;  // no place on the disk (cluster below 2 on FAT/exFAT)
    uint64_t unit = (position - start_) / unit_bytes_;
    uint64_t length = 0;
    if (mul_overflows(uint64_t{cluster_bytes_}, r.count, &length))
      length = UINT64_MAX;
    // Marking stops at the array's end: a run list from a damaged volume
    // must not keep a scan busy counting past it.
    while (length > 0 && remaining > 0 && unit < unit_count()) {
      set(unit++);
      remaining -= std::min<uint64_t>(remaining, unit_bytes_);
      length -= std::min<uint64_t>(length, unit_bytes_);
    }
  }
}

}  // namespace kr
