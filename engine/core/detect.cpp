#include "engine/core/detect.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/fs_factory.h"
#include "engine/core/volume_handle.h"
#include "engine/core/volume_io.h"
#include "platform/device/device_io.h"
#include "platform/fd/fd_io.h"

namespace kr {

namespace {

constexpr uint64_t kChunkBytes = 16u << 20;

constexpr uint16_t kBootSignature = 0xAA55;
constexpr char kLoaderName[8] = {'B', 'O', 'O', 'T', 'M', 'G', 'R', ' '};
constexpr uint8_t kLoaderNameUtf16[16] = {'B', 0, 'O', 0, 'O', 0, 'T', 0, 'M', 0, 'G', 0, 'R', 0, 0x0D, 0x0A};

// Whether a field starts with `text` (its length without the terminator).
template <size_t N, typename Field>
bool starts_with(const Field& field, const char (&text)[N]) {
  static_assert(N - 1 <= sizeof(Field));
  return std::memcmp(&field, text, N - 1) == 0;
}

}  // namespace

int detect_fs(const uint8_t* sector) {
  if (!sector)
    return 0;
  const auto& boot = *reinterpret_cast<const _boot_sector*>(sector);
  if (boot.signature() != kBootSignature)
    return 0;
  if (starts_with(boot.ntfs().oem, "NTFS"))
    return fs_kind_ntfs;
  if (starts_with(boot.fat32().fs_type, "FAT32"))
    return fs_kind_fat32;
  if (starts_with(boot.fat16().fs_type, "FAT16"))
    return fs_kind_fat16;
  if (starts_with(boot.exfat().name, "EXFAT"))
    return fs_kind_exfat;
  if (std::memcmp(boot.ntfs().loader_name, kLoaderName, sizeof kLoaderName) == 0)
    return fs_kind_ntfs;
  if (std::memcmp(boot.fat32().loader_name, kLoaderName, sizeof kLoaderName) == 0)
    return fs_kind_fat32;
  if (std::memcmp(boot.fat16().loader_name, kLoaderName, sizeof kLoaderName) == 0)
    return fs_kind_fat16;
  if (std::memcmp(boot.exfat().loader_name, kLoaderNameUtf16, sizeof kLoaderNameUtf16) == 0)
    return fs_kind_exfat;
  return 0;
}

bool verify_candidate(int fd, int kind, std::shared_ptr<_boot_sector> boot, uint64_t start, uint64_t end,
                      uint16_t sector_size) {
  if (!boot || kind < fs_kind_fat16 || kind > fs_kind_exfat)
    return false;
  uint64_t bytes = 0, volume_end = 0;
  // The kind's own sector count, counted in the probed sector size.
  if (mul_overflows(boot_total_sectors(kind, *boot), sector_size, &bytes) || add_overflows(start, bytes, &volume_end))
    return false;
  if (end != 0 && volume_end > end)
    return false;
  std::unique_ptr<recover_impl> probe = make_volume(kind, fd, std::move(boot), start, false);
  return probe && probe->verify_root(sector_size);
}

volume_handle* open_raw_region(int fd, uint16_t sector_size, uint64_t start, uint64_t length) {
  auto* handle = new (std::nothrow) volume_handle();
  if (!handle)
    return nullptr;
  if (sector_size == 0)
    sector_size = kSmallSectorBytes;
  handle->volume = make_raw_volume(fd, length / sector_size, sector_size, start);
  return handle;
}

namespace {

const char16_t* kind_word(int kind) {
  switch (kind) {
    case fs_kind_ntfs: return u"ntfs";
    case fs_kind_exfat: return u"exfat";
    case fs_kind_fat32: return u"fat32";
    default: return u"fat16";
  }
}

void log_ntfs_geometry(const ntfs_boot_sector& b) {
  const char16_t* tag = kind_word(fs_kind_ntfs);
  log_tagged(tag, u"bytes per secotr:%d\n", b.bytes_per_sector.get());
  log_tagged(tag, u"sectors per cluster:%d\n", sectors_per_cluster(static_cast<int8_t>(b.sectors_per_cluster)));
  log_tagged(tag, u"ClustersPerMftRecord:%d\n", b.clusters_per_record);
  log_tagged(tag, u"ClustersPerIndexRecord:%d\n", b.clusters_per_index);
  log_tagged(tag, u"sectors:%I64d\n", b.total_sectors.get());
}

void log_exfat_geometry(const exfat_boot_sector& b) {
  const char16_t* tag = kind_word(fs_kind_exfat);
  log_tagged(tag, u"bytes per secotr:%d\n", b.bytes_per_sector_shift < 31 ? 1 << b.bytes_per_sector_shift : 0);
  log_tagged(tag, u"sectors per cluster:%.0f\n",
             static_cast<double>(uint64_t{1} << (b.sectors_per_cluster_shift & 63)));
  log_tagged(tag, u"hidden secotrs:%I64d\n", b.partition_offset.get());
  log_tagged(tag, u"sectors:%I64d\n", b.volume_length.get());
  log_tagged(tag, u"fat_first_sector:%d\n", b.fat_offset.get());
  log_tagged(tag, u"fat_sector_count:%d\n", b.fat_length.get());
  log_tagged(tag, u"sector_indexof_first_cluster:%d\n", b.cluster_heap_offset.get());
  log_tagged(tag, u"clusters:%d\n", b.cluster_count.get());
  log_tagged(tag, u"first_cluster_of_rootdir:%d\n", b.root_cluster.get());
  log_tagged(tag, u"usage:%d\n", b.percent_in_use);
}

void log_fat_geometry(int kind, const _boot_sector& boot) {
  const fat_bpb& b = boot.fat();
  const char16_t* tag = kind_word(kind);
  log_tagged(tag, u"bytes per secotr:%d\n", b.bytes_per_sector.get());
  log_tagged(tag, u"sectors per cluster:%d\n", sectors_per_cluster(static_cast<int8_t>(b.sectors_per_cluster)));
  log_tagged(tag, u"reserved sectors:%d\n", b.reserved_sectors.get());
  if (kind == fs_kind_fat32) {
    log_tagged(tag, u"count of fat:%d\n", b.fat_count);
    log_tagged(tag, u"sectors per fat:%d\n", boot.fat32().sectors_per_fat32.get());
    log_tagged(tag, u"hidden secotrs:%d\n", b.hidden_sectors.get());
    log_tagged(tag, u"sectors:%d\n", b.total_sectors32.get());
    return;
  }
  log_tagged(tag, u"count of fattables:%d\n", b.fat_count);
  log_tagged(tag, u"sectors per fattable:%d\n", b.sectors_per_fat16.get());
  log_tagged(tag, u"hidden secotrs:%d\n", b.hidden_sectors.get());
  log_tagged(tag, u"root entries:%d\n", b.root_entries.get());
  log_tagged(tag, u"sectors_under_32mb:%d\n", b.total_sectors16.get());
  log_tagged(tag, u"sectors:%d\n", b.total_sectors32.get());
}

void log_geometry(int kind, const _boot_sector& boot) {
  switch (kind) {
    case fs_kind_ntfs: return log_ntfs_geometry(boot.ntfs());
    case fs_kind_exfat: return log_exfat_geometry(boot.exfat());
    case fs_kind_fat16:
    case fs_kind_fat32: return log_fat_geometry(kind, boot);
    default: return;
  }
}

// A raw region over [origin, stop), both rounded inward to whole sectors.
volume_handle* fallback_region(int fd, uint64_t origin, uint64_t stop, uint16_t sector_size) {
  log_msg(u"可能是未格式化分区\n");
  if (stop <= origin)
    return nullptr;
  uint64_t first = (origin + sector_size - 1) / sector_size * sector_size;
  uint64_t last = stop / sector_size * sector_size;
  return open_raw_region(fd, sector_size, first, last > first ? last - first : 0);
}

// The candidate verdict of the region search, with its log lines.
bool accept_candidate(int fd, int kind, const std::shared_ptr<_boot_sector>& boot, uint64_t start, uint64_t end,
                      uint16_t sector_size) {
  log_msg(u"find dbr secotr:%I64d, filesystem:%d\n", start / sector_size, kind);
  bool ok = geometry_plausible(kind, *boot) && verify_candidate(fd, kind, boot, start, end, sector_size);
  log_msg(ok ? u"check volume valide is true.\n" : u"check volume valide is false. find next...\n");
  return ok;
}

// One search of a region for its next volume: what it reads and where it
// stands. `boot` holds the sector being looked at, `kind` its kind.
struct region_search {
  int fd;
  uint64_t origin;  // where the search began
  uint64_t end;     // 0: the descriptors address a whole volume
  uint16_t ss;
  controllerimpl* ctl;
  std::shared_ptr<_boot_sector> boot;
  int kind = 0;

  bool cancelled() const { return ctl && ctl->is_cancelled(); }
};

// What the first sector of a region says.
enum class FirstSector {
  volume,        // it is the volume (kind set)
  search,        // a region: walk on from it
  unrecognised,  // a whole volume without a boot sector
  raw_device,    // a FAT or exFAT sector whose numbers cannot be trusted
  refused,       // unreadable, or an NTFS sector whose numbers cannot be trusted
};

FirstSector examine_first_sector(region_search& s, uint64_t start) {
  std::unique_ptr<uint8_t[]> sector(new (std::nothrow) uint8_t[s.ss]);
  if (!sector || read_at(s.fd, sector.get(), start, s.ss) < s.ss)
    return FirstSector::refused;
  std::memcpy(s.boot->bytes, sector.get(), kBootSectorBytes);
  s.kind = detect_fs(s.boot->bytes);
  if (s.end != 0)
    return s.kind && accept_candidate(s.fd, s.kind, s.boot, start, s.end, s.ss) ? FirstSector::volume
                                                                                : FirstSector::search;
  if (s.kind == 0)
    return FirstSector::unrecognised;
  if (geometry_plausible(s.kind, *s.boot))
    return FirstSector::volume;
  log_msg(u"volume maybe damaged.\n");
  return s.kind == fs_kind_ntfs ? FirstSector::refused : FirstSector::raw_device;
}

// How a walk of the region after its first sector ended.
enum class SearchEnd { found, exhausted, cancelled };

// Walks the region after its first sector, chunk by chunk, one whole sector
// at a time. On `found`, *start is on the candidate and the search's boot
// sector and kind hold it.
SearchEnd search_region(region_search& s, uint64_t* start) {
  const uint64_t end = s.end;
  const uint16_t ss = s.ss;
  *start += ss;
  if (*start >= end || end - *start < ss)
    return SearchEnd::exhausted;
  uint64_t chunk_bytes = std::max<uint64_t>(std::min(end - *start, kChunkBytes) / ss * ss, ss);
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[chunk_bytes]);
  if (!chunk)
    return SearchEnd::exhausted;
  host_notify(parse_volume_filesystem, 0);
  while (true) {
    if (s.cancelled())
      return SearchEnd::cancelled;
    uint64_t want = std::min(end - *start, chunk_bytes);
    int64_t got = read_at(s.fd, chunk.get(), *start, static_cast<uint32_t>(want));
    if (got <= 0) {
      log_msg(u"find dbr secotr, read err: %d\n", errno);
      return SearchEnd::exhausted;
    }
    // Whole sectors only: a partial sector at the end of a read is read
    // again with the next chunk.
    uint64_t sectors = static_cast<uint64_t>(got) / ss;
    if (sectors == 0)
      return SearchEnd::exhausted;
    for (uint64_t i = 0; i < sectors; ++i) {
      const uint8_t* sector = chunk.get() + i * ss;
      if (int kind = detect_fs(sector)) {
        std::memcpy(s.boot->bytes, sector, kBootSectorBytes);
        if (accept_candidate(s.fd, kind, s.boot, *start, end, ss)) {
          s.kind = kind;
          return SearchEnd::found;
        }
      }
      if (s.cancelled())
        return SearchEnd::cancelled;
      *start += ss;
    }
    if (*start >= end || end - *start < ss)
      return SearchEnd::exhausted;
  }
}

// The volume whose boot sector the search holds at *start, and *start moved
// past it; a raw region over the rest of the region when the volume claims
// more than the region has.
std::unique_ptr<volume_handle> volume_at(region_search& s, uint64_t* start, bool on_first_sector) {
  if (on_first_sector)
    log_msg(u"find dbr secotr:%I64d, filesystem:%d\n", *start / s.ss, s.kind);
  log_geometry(s.kind, *s.boot);
  uint64_t volume_end = 0;
  if (add_overflows(*start, boot_volume_bytes(s.kind, *s.boot), &volume_end))
    volume_end = UINT64_MAX;
  if (volume_end == *start)
    volume_end = *start + s.ss;
  if (s.end != 0 && volume_end > s.end) {
    log_msg(u"offset %I64d bytes find %s, but data error\n", *start, kind_word(s.kind));
    *start = s.end;
    return std::unique_ptr<volume_handle>(fallback_region(s.fd, s.origin, s.end, s.ss));
  }
  std::unique_ptr<volume_handle> result(new (std::nothrow) volume_handle());
  if (result)
    result->volume = make_volume(s.kind, s.fd, s.boot, *start, true);
  *start = volume_end;
  if (s.kind == fs_kind_ntfs) {
    // NTFS keeps a copy of its boot sector in its last sector: step over it.
    uint8_t next[kBootSectorBytes];
    if (read_sector_at(s.fd, next, *start, s.ss) && std::memcmp(next, s.boot->bytes, kBootSectorBytes) == 0)
      *start += s.ss;
  }
  return result;
}

// How the search of a region ended.
enum class SearchOutcome {
  handle,   // a volume or a raw region, or nothing found where nothing could be
  stopped,  // refused, damaged or cancelled: no handle and no closing log line
};

SearchOutcome search_volume(region_search& s, uint64_t* start, std::unique_ptr<volume_handle>* result) {
  FirstSector first = examine_first_sector(s, *start);
  if (first == FirstSector::refused)
    return SearchOutcome::stopped;
  if (first == FirstSector::raw_device) {
    // The whole device stays reachable as a raw region.
    uint64_t device_end = 0;
    if (add_overflows(s.origin, vq::device::device_bytes(s.fd), &device_end))
      device_end = s.origin;
    result->reset(fallback_region(s.fd, s.origin, device_end, s.ss));
  }
  if (s.cancelled()) {
    s.ctl->notify();
    result->reset();
    return SearchOutcome::stopped;
  }
  if (first == FirstSector::unrecognised) {
    log_msg(u"volume maybe damaged.\n");
    return SearchOutcome::stopped;
  }
  if (first == FirstSector::volume) {
    *result = volume_at(s, start, true);
  } else if (first == FirstSector::search) {
    switch (search_region(s, start)) {
      case SearchEnd::cancelled: s.ctl->notify(); return SearchOutcome::stopped;
      case SearchEnd::found: *result = volume_at(s, start, false); break;
      case SearchEnd::exhausted: result->reset(fallback_region(s.fd, s.origin, *start, s.ss)); break;
    }
  }
  return SearchOutcome::handle;
}

// The recovery and preview descriptors of a new volume: duplicates of the
// opener's.
void adopt_descriptors(recover_impl& volume, int recovery_fd, int preview_fd) {
  UniqueFd r = vq::platform::duplicate_fd(recovery_fd);
  if (!r.valid())
    log_msg(u"dup recovery file err, orign file:%d\n", recovery_fd);
  volume.adopt_recovery_fd(std::move(r));
  UniqueFd p = vq::platform::duplicate_fd(preview_fd);
  if (!p.valid())
    log_msg(u"dup preview file err, orign file:%d\n", preview_fd);
  volume.adopt_preview_fd(std::move(p));
}

}  // namespace

volume_handle* find_boot_sector(int scan_fd, int recovery_fd, int preview_fd, uint64_t* start, uint64_t end,
                                uint16_t sector_size, controllerimpl* ctl) {
  if (!start)
    return nullptr;
  const uint16_t ss = sector_size ? sector_size : kSmallSectorBytes;
  log_msg(u">>>>>>parse dbr - start secotr: %I64d, end sector:%I64d\n", *start / ss, end / ss);
  std::unique_ptr<volume_handle> result;
  if (scan_fd > 0) {
    auto boot = std::shared_ptr<_boot_sector>(new (std::nothrow) _boot_sector());
    if (!boot)
      return nullptr;
    region_search search{scan_fd, *start, end, ss, ctl, std::move(boot)};
    if (search_volume(search, start, &result) == SearchOutcome::stopped)
      return nullptr;
  }
  log_msg(u"<<<<<<parse dbr - start sector: %I64d, end sector:%I64d\n", *start / ss, end / ss);
  if (result && result->volume)
    adopt_descriptors(*result->volume, recovery_fd, preview_fd);
  return result.release();
}

}  // namespace kr
