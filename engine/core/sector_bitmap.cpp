#include "engine/core/sector_bitmap.h"

#include <algorithm>
#include <new>

#include "engine/core/le.h"
#include "engine/core/recover_impl.h"

namespace kr {

namespace {

// A byte count too large for one allocation counts as a failed allocation.
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 40;

}  // namespace

sector_bitmap::sector_bitmap(const recover_impl& volume)
    : volume_(volume),
      start_(volume.start()),
      cluster_bytes_(volume.cluster_bytes()),
      unit_bytes_(volume.sector_bytes()) {
  // Sectors the device does not hold cannot be accounted for or carved: a
  // boot sector claiming more costs no memory.
  uint64_t unit_count = volume.readable_sectors();
  uint64_t bytes = unit_count / 8 + (unit_count % 8 ? 1 : 0);
  if (bytes == 0 || bytes > kMaxBitmapBytes)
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

bool sector_bitmap::test_offset(uint64_t cluster) const {
  if (unit_bytes_ == 0)
    return false;
  return test((volume_.cluster_offset(cluster) - start_) / unit_bytes_);
}

void sector_bitmap::mark_runs(const std::vector<run>* runs, int64_t size) {
  if (!runs || unit_bytes_ == 0 || size <= 0 || !bits_)
    return;
  uint64_t remaining = static_cast<uint64_t>(size);
  for (const run& r : *runs) {
    if (remaining == 0)
      break;
    if (volume_.is_hole(r))
      continue;  // sparse: no clusters on disk
    uint64_t position = volume_.cluster_offset(r.start);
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
