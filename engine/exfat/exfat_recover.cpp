#include "engine/exfat/exfat_recover.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/allocation.h"
#include "engine/core/engine_state.h"
#include "engine/core/fs_factory.h"
#include "engine/core/sector_bitmap.h"
#include "engine/core/volume_io.h"
#include "engine/exfat/exfat_raw.h"

namespace kr {

namespace {

// Directories are read 32 clusters at a time; 8 for clusters above 8 MiB.
constexpr uint64_t kDirectoryChunkClusters = 32;
constexpr uint64_t kHugeClusterChunkClusters = 8;
constexpr uint64_t kHugeClusterBytes = 0x800000;
// The FAT is read in pieces of this size.
constexpr uint64_t kFatPieceBytes = 16u << 20;

uint64_t round_up(uint64_t value, uint64_t unit) { return unit ? (value + unit - 1) / unit * unit : value; }

}  // namespace

exfat_recover::exfat_recover(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep)
    : recover_impl(fd, std::move(boot), start, deep) {
  // The shifts and lengths drive every division, shift and allocation of the
  // scan: a volume whose geometry does not hold together is not scanned at
  // all.
  Result<exfat_geometry> parsed =
      boot_ ? parse_exfat_geometry(*boot_) : make_error(ErrorKind::corrupt, "no boot sector");
  if (parsed) {
    geometry_ = *parsed;
    geometry_ok_ = true;
  }
  log_volume(u"exfat", exfat_recover::sector_bytes(), exfat_recover::total_sectors());
  if (boot_ && !parsed)
    log_msg(u"%hs\n", parsed.error().message);
}

uint64_t exfat_recover::total_sectors() const { return boot_ ? boot_total_sectors(fs_kind_exfat, *boot_) : 0; }

uint64_t exfat_recover::volume_bytes() const {
  if (!boot_)
    return 0;
  uint64_t bytes = 0;
  return mul_overflows(total_sectors(), uint64_t{sector_bytes()}, &bytes) ? UINT64_MAX : bytes;
}

uint32_t exfat_recover::cluster_bytes() const { return boot_ ? geometry_.cluster_bytes : 0; }

uint64_t exfat_recover::cluster_offset(uint64_t cluster) const {
  std::optional<uint64_t> offset = geometry_ok_ ? geometry_.cluster_offset(cluster) : std::nullopt;
  uint64_t absolute = 0;
  return offset && !add_overflows(start_, *offset, &absolute) ? absolute : 0;
}

uint16_t exfat_recover::sector_bytes() const { return boot_ ? static_cast<uint16_t>(geometry_.sector_bytes) : 512; }

entry_set_geometry exfat_recover::set_geometry() const { return {cluster_bytes(), cluster_end(), fat_.get()}; }

bool exfat_recover::read_root_sector(std::vector<uint8_t>* sector) {
  sector->assign(sector_bytes(), 0);
  uint64_t offset = cluster_offset(root_cluster());
  return offset != 0 && read_in_volume(scan_fd(), sector->data(), offset, static_cast<uint32_t>(sector->size())) ==
                            static_cast<int64_t>(sector->size());
}

bool exfat_recover::verify_root(uint16_t sector_size) {
  if (scan_fd() <= 0 || !geometry_ok_ || sector_bytes() != sector_size)
    return false;
  std::vector<uint8_t> sector;
  if (!read_root_sector(&sector))
    return false;
  for (size_t at = 0; at + exfat::kEntryBytes <= sector.size(); at += exfat::kEntryBytes) {
    uint8_t type = sector[at];
    if (type == exfat::kTypeBitmap || type == exfat::kTypeLabel)
      return true;
    if (type == exfat::kTypeEndOfDirectory)
      return false;
  }
  return false;
}

Status exfat_recover::load_fat() {
  // Only the entries of the volume's clusters are kept: the boot sector's
  // FAT length may be larger, never smaller (checked with the geometry). A
  // FAT reaching past the device's end is kept as far as the device holds it;
  // the rest reads as the end of every chain.
  if (geometry_.fat_offset >= readable_bytes())
    return make_error(ErrorKind::fat_unusable, "FAT beyond the device's end");
  uint64_t table_bytes = std::min({geometry_.fat_bytes, cluster_end() * 4, readable_bytes() - geometry_.fat_offset});
  fat_.reset();
  Result<std::shared_ptr<fat_table>> made =
      make_shared_checked<fat_table>(allocation_site::fat, kExfatEntries, geometry_.cluster_count, table_bytes);
  if (!made)
    return made.error();
  if (!(*made)->valid())
    return make_error(ErrorKind::no_memory, "FAT of " + std::to_string(table_bytes) + " bytes");
  fat_ = std::move(*made);
  uint64_t offset = 0;
  if (add_overflows(start_, geometry_.fat_offset, &offset))
    return make_error(ErrorKind::fat_unusable, "FAT offset beyond the device");
  // A table cut short by the end of the device keeps what could be read; the
  // rest reads as free clusters, which end every chain.
  uint64_t done = 0;
  while (done < table_bytes) {
    uint32_t piece = static_cast<uint32_t>(std::min(table_bytes - done, kFatPieceBytes));
    int64_t got = read_in_volume(scan_fd(), fat_->data() + done, offset + done, piece);
    if (got <= 0)
      break;
    done += static_cast<uint64_t>(got);
    if (got < piece)
      break;
  }
  if (done == 0)
    return make_error(ErrorKind::fat_unusable, "FAT unreadable at byte " + std::to_string(offset));
  return {};
}

void exfat_recover::read_allocation_bitmap() {
  std::vector<uint8_t> sector;
  if (!read_root_sector(&sector))
    return;
  const exfat::bitmap_entry* found = nullptr;
  for (size_t at = 0; at + exfat::kEntryBytes <= sector.size() && !found; at += exfat::kEntryBytes) {
    if (sector[at] == exfat::kTypeEndOfDirectory)
      return;
    if (sector[at] == exfat::kTypeBitmap)
      found = reinterpret_cast<const exfat::bitmap_entry*>(sector.data() + at);
  }
  if (!found)
    return;
  // One bit per cluster: a length that does not match the cluster count, or
  // clusters outside the heap, belong to a damaged entry.
  const uint64_t needed = (uint64_t{geometry_.cluster_count} + 7) / 8;
  const uint64_t length = found->data_length.get();
  const uint64_t first = found->first_cluster.get();
  const uint64_t cb = geometry_.cluster_bytes;
  if (length < needed || length > round_up(needed, cb) || first < 2 || first >= cluster_end() ||
      round_up(length, cb) / cb > cluster_end() - first)
    return;
  const uint64_t read_length = round_up(length, sector_bytes());
  auto bytes = std::make_unique<write_buffer_info>(read_length);
  if (!bytes->data)
    return;
  if (read_in_volume(scan_fd(), bytes->data.get(), cluster_offset(first), static_cast<uint32_t>(read_length)) !=
      static_cast<int64_t>(read_length))
    return;
  allocation_bitmap_ = std::make_shared<allocation_bitmap>(std::move(bytes));
}

std::vector<run> exfat_recover::root_cluster_runs(uint32_t cluster) const {
  std::vector<run> runs;
  if (cluster == 0 || !fat_ || !allocation_bitmap_)
    return runs;
  if (fat_->classify(fat_->entry(cluster)) == fat_link::next)
    follow_cluster_chain(cluster, &runs, fat_.get());
  else
    // Also for a free entry: the root's first cluster is known from the boot
    // sector, and reading it is what finds its files.
    runs.push_back({cluster, 1});
  return runs;
}

exfat_recover::ReadEnd exfat_recover::read_directory(const std::vector<run>& runs, int64_t size,
                                                     const ReadOptions& options, const PartFn& part) {
  const uint64_t cb = cluster_bytes();
  const uint32_t sb = sector_bytes();
  if (runs.empty() || cb == 0)
    return ReadEnd::done;
  // Never more than the longest run needs: most directories hold one cluster.
  uint64_t longest = 0;
  for (const run& r : runs)
    longest = std::max(longest, r.count);
  const uint64_t chunk_clusters = cb > kHugeClusterBytes ? kHugeClusterChunkClusters : kDirectoryChunkClusters;
  const uint64_t buffer_bytes = cb * std::clamp<uint64_t>(longest, 1, chunk_clusters);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_bytes]);
  if (!buffer)
    return ReadEnd::nothing_read;
  std::vector<bool> readable;
  uint64_t sectors_read = 0, sectors_unreadable = 0;
  int64_t remaining = size;
  bool gap = false;  // bytes of the directory were passed over since the last part
  for (const run& r : runs) {
    uint64_t offset = cluster_offset(r.start);
    uint64_t bytes = 0;
    if (offset == 0 || mul_overflows(r.count, cb, &bytes) || bytes == 0) {
      gap = true;
      continue;
    }
    while (bytes > 0) {
      if (options.poll_cancel && scan_cancelled()) {
        gap = true;
        break;
      }
      const uint64_t chunk = std::min(bytes, buffer_bytes);
      uint64_t got = read_sectors_in_volume(scan_fd(), buffer.get(), offset, static_cast<uint32_t>(chunk), &readable);
      sectors_read += got;
      sectors_unreadable += chunk / sb - got;
      // The size limits what is parsed; once it is used up (or unknown) the
      // chunks are parsed whole.
      uint64_t length = chunk;
      if (remaining > 0 && static_cast<uint64_t>(remaining) >= chunk) {
        remaining -= static_cast<int64_t>(chunk);
      } else if (remaining > 0) {
        length = static_cast<uint64_t>(remaining);
        remaining = 0;
      }
      // Each stretch of readable sectors is a part of its own.
      for (uint64_t at = 0; at < length;) {
        if (!readable[at / sb]) {
          at += sb;
          gap = true;
          continue;
        }
        uint64_t end = at;
        while (end < length && readable[end / sb])
          end = std::min(end + sb, length);
        if (part({buffer.get() + at, static_cast<size_t>(end - at)}, offset + at, !gap))
          return ReadEnd::stopped;
        gap = false;
        at = end;
      }
      offset += chunk;
      bytes -= chunk;
    }
  }
  if (sectors_unreadable == 0)
    return ReadEnd::done;
  log_msg(u"directory: %I64u unreadable sectors passed over\n", sectors_unreadable);
  return sectors_read ? ReadEnd::partly_read : ReadEnd::nothing_read;
}

void exfat_recover::mark_valid_root_sectors(const std::vector<run>& runs) {
  if (runs.empty() || !bitmap_)
    return;
  const uint64_t sb = sector_bytes();
  ReadOptions options{.poll_cancel = false};
  read_directory(runs, -1, options, [&](std::span<const uint8_t> part, uint64_t offset, bool) {
    for (uint64_t at = 0; at + sb <= part.size(); at += sb) {
      if (validate_entry_set(part.subspan(at, sb), cluster_end(), volume_bytes(), root_cluster()))
        bitmap_->set((offset + at - start_) / sb);
    }
    return false;
  });
}

uint64_t exfat_recover::item_capacity() const {
  if (!geometry_ok_)
    return 0;
  const uint64_t readable = readable_bytes();
  const uint64_t on_device = readable > geometry_.heap_offset ? readable - geometry_.heap_offset : 0;
  return std::min(uint64_t{geometry_.cluster_count} * geometry_.cluster_bytes, on_device);
}

std::vector<run> exfat_recover::data_runs(const tagFileInfo& item) const {
  if (item.deleted != 1 || item.origin != 0 || item.runs.empty() || !fat_ || !allocation_bitmap_)
    return item.runs;
  auto* exfat_item = dynamic_cast<const tagExFatFileInfoEx*>(&item);
  const uint64_t cb = cluster_bytes();
  const uint64_t bytes = std::min(item.size, item_capacity());
  const allocation_bitmap& bitmap = *allocation_bitmap_;
  auto allocated = [&bitmap](uint64_t c) { return bitmap.allocated(c); };
  // A live item's clusters are the allocated ones: both questions have one
  // answer here.
  return deleted_file_runs(*fat_, static_cast<uint32_t>(item.runs.front().start), bytes / cb + (bytes % cb ? 1 : 0),
                           exfat_item && exfat_item->fat_chain, {allocated, allocated});
}

uint64_t exfat_recover::stream_item_data(int fd, tagFileInfo& item, data_sink sink, void* context,
                                         controllerimpl* controller, int* error) {
  auto* exfat_item = dynamic_cast<tagExFatFileInfoEx*>(&item);
  uint64_t valid = exfat_item ? std::min(exfat_item->valid_size, item.size) : item.size;
  std::vector<run> runs = data_runs(item);
  // A length beyond the cluster heap gets its valid bytes as far as its
  // clusters hold them, and no zeros.
  const bool damaged = damaged_size(item);
  if (damaged)
    valid = std::min(valid, run_list_bytes(runs, cluster_bytes()));
  // Runs are clipped to the valid bytes, so nothing beyond them reaches the
  // sink before the hole does.
  const bool clip = item.deleted == 1 || valid < item.size;
  uint64_t done = copy_runs(fd, &runs, valid, sink, context, controller, error, clip);
  if (done < valid || damaged)
    return done;
  return done + deliver_hole(item.size - valid, sink, context, error);
}

bool exfat_recover::recover_quick_item(tagFileInfo& item, const char16_t* destination, int* error) {
  return recover_to_file(*this, item, destination, error, u"创建本地文件err值：%d");
}

std::unique_ptr<recover_impl> make_exfat_volume(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep) {
  return std::unique_ptr<recover_impl>(new (std::nothrow) exfat_recover(fd, std::move(boot), start, deep));
}

}  // namespace kr
