#include "engine/fat/fat_dir_reader.h"

#include <algorithm>
#include <new>

#include "engine/core/engine_state.h"
#include "engine/fat/fat_raw.h"

namespace kr {

namespace {

constexpr uint64_t kPieceClusters = 64;

}  // namespace

fat_dir_reader::fat_dir_reader(const fat_walk_context& context) : context_(context) {
  const fat_geometry& g = *context.geometry;
  // 64 clusters, but never more than the largest directory (huge clusters)
  // and never less than one cluster.
  piece_bytes_ = std::max<uint64_t>(std::min(kPieceClusters * g.cluster_bytes, kFatMaxDirectoryBytes), g.cluster_bytes);
  buffer_.reset(new (std::nothrow) uint8_t[piece_bytes_]);
}

fat_dir_cursor fat_dir_reader::chain_cursor(uint32_t first_cluster) const {
  const fat_geometry& g = *context_.geometry;
  fat_dir_cursor cursor;
  uint64_t limit = std::max<uint64_t>(kFatMaxDirectoryBytes / g.cluster_bytes, 1);
  cursor.clusters_left = context_.fat->chain_length(first_cluster, limit);
  cursor.next_cluster = cursor.clusters_left ? first_cluster : 0;
  return cursor;
}

fat_dir_cursor fat_dir_reader::root_region_cursor() const {
  const fat_geometry& g = *context_.geometry;
  fat_dir_cursor cursor;
  uint64_t offset = 0;
  if (!add_overflows(context_.volume->start(), g.root_region_offset, &offset)) {
    cursor.extent_offset = offset;
    cursor.extent_bytes = g.root_region_bytes;
  }
  return cursor;
}

bool fat_dir_reader::next_extent(fat_dir_cursor& cursor) const {
  run r{};
  if (!context_.fat->next_run(&cursor.next_cluster, &cursor.clusters_left, &r))
    return false;
  uint64_t offset = context_.volume->cluster_offset(r.start);
  if (offset == 0)
    return false;
  cursor.extent_offset = offset;
  cursor.extent_bytes = r.count * context_.geometry->cluster_bytes;
  cursor.position = 0;
  cursor.entry = 0;
  return true;
}

uint8_t* fat_dir_reader::current_sector(fat_dir_cursor& cursor, uint64_t* device_offset) {
  const uint64_t sector = sector_bytes();
  while (true) {
    if (cursor.position >= cursor.extent_bytes && !next_extent(cursor))
      return nullptr;
    uint64_t at = cursor.extent_offset + cursor.position;
    if (at >= buffered_offset_ && at - buffered_offset_ + sector <= buffered_bytes_) {
      *device_offset = at;
      cursor.resumed = false;
      return buffer_.get() + (at - buffered_offset_);
    }
    uint64_t want = std::min(cursor.extent_bytes - cursor.position, piece_bytes_);
    if (cursor.resumed) {
      // Back from a subfolder: the rest of this cluster is likely all that
      // is needed before the next subfolder entry.
      uint64_t cluster = context_.geometry->cluster_bytes;
      want = std::min(want, cluster - cursor.position % cluster);
      cursor.resumed = false;
    }
    int64_t got = context_.volume->read_in_volume(context_.fd, buffer_.get(), at, static_cast<uint32_t>(want));
    // A device may fail a whole read for one bad sector in it: the sector
    // it starts at is tried alone before it is given up.
    if (got < static_cast<int64_t>(sector) && want > sector)
      got = context_.volume->read_in_volume(context_.fd, buffer_.get(), at, static_cast<uint32_t>(sector));
    uint64_t whole = got > 0 ? static_cast<uint64_t>(got) / sector * sector : 0;
    buffered_offset_ = at;
    buffered_bytes_ = whole;
    if (whole == 0) {
      // An unreadable sector costs only itself: the reading goes on after
      // it, and what was gathered across it is not trusted. One past the
      // medium's end was told when the scan began.
      if (!context_.volume->past_medium_end(at))
        report_unreadable_sectors(1);
      cursor.position += sector;
      cursor.entry = 0;
      cursor.gap = true;
    }
  }
}

void fat_dir_reader::next_sector(fat_dir_cursor& cursor) const {
  cursor.position += sector_bytes();
  cursor.entry = 0;
}

}  // namespace kr
