// The read loop of the deep scan and the classification of each sector.

#include "engine/deep/scan_sector.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/allocation.h"
#include "engine/core/detect.h"
#include "engine/core/engine_state.h"
#include "engine/core/fat_helpers.h"
#include "engine/core/le.h"
#include "engine/core/recover_impl.h"
#include "engine/core/sector_bitmap.h"
#include "engine/core/volume_io.h"
#include "engine/deep/classify_container.h"
#include "engine/deep/content_kind.h"
#include "engine/deep/identify_content.h"
#include "engine/exfat/entry_set.h"
#include "platform/text/wformat.h"

namespace kr {

namespace {

constexpr uint64_t kReadSectors = 131072;
// Reads of a few MiB keep the copy the kernel makes and the pass over it in
// the processor's caches: a deep scan then runs close to the speed of a plain
// read, where reads of 64 MiB take twice as long. What a signature sector
// cannot see of a container in its read, the refinement reads later.
constexpr uint64_t kLargestRead = uint64_t{4} << 20;

// The NTFS FILE record test: its header and the type of its first attribute
// are plausible.
bool file_record_sector(const uint8_t* p, uint32_t sector_bytes) {
  if (sector_bytes < 48 || load_le32(p) != 0x454C4946)  // "FILE"
    return false;
  const uint32_t attribute = load_le16(p + 0x14);
  if (attribute == 0 || attribute >= sector_bytes - 4)
    return false;
  const uint16_t fixups = load_le16(p + 6);
  if (load_le32(p + 0x1C) < load_le32(p + 0x18) || fixups < 1 || fixups > 3)
    return false;
  const uint32_t type = load_le32(p + attribute);
  if (type == 0xFFFFFFFF)
    return true;
  return type != 0 && (type & 0x0F) == 0 && (type == 0x100 || (type >= 0x10 && type <= 0xF0));
}

// The video kinds whose files carry MPEG audio frames in their sound track.
bool holds_sound_track(int32_t kind) {
  switch (kind) {
    case kind_avi:
    case kind_flv:
    case kind_mp4:
    case kind_m4v:
    case kind_mov:
    case kind_wmv:
    case kind_mkv:
    case kind_webm:
    case kind_rm:
    case kind_swf:
    case kind_vob:
    case kind_mpg:
    case kind_mts:
    case kind_m2ts:
    case kind_mxf:
    case kind_wtv: return true;
    default: return false;
  }
}

// Whether the sector holds zeros only. Such a sector is no boot sector, no
// metadata and no signature, only a zero-filled sector: most of a wiped or
// never written medium is one, so it goes the short way.
bool zero_filled(const uint8_t* p, uint32_t sector_bytes) {
  static constexpr uint8_t kZeros[kLargeSectorBytes] = {};
  return sector_bytes <= sizeof kZeros && std::memcmp(p, kZeros, sector_bytes) == 0;
}

// The collector in `slot`, made on first use; null when it cannot be made.
deep_collector* collector_on_first_use(std::unique_ptr<deep_collector>* slot,
                                       std::unique_ptr<deep_collector> (*make)(recover_impl&), recover_impl& volume,
                                       const carved_file_map* carved) {
  if (!*slot) {
    Result<std::unique_ptr<deep_collector>> made =
        make_checked<std::unique_ptr<deep_collector>>(allocation_site::collector, [&] { return make(volume); });
    if (made && *made) {
      *slot = std::move(*made);
      (*slot)->use_carved_files(carved);
    }
  }
  return slot->get();
}

}  // namespace

scan_sector::scan_sector(recover_impl& volume)
    : volume_(volume),
      sector_bytes_(volume.sector_bytes()),
      package_end_([this](uint64_t offset, uint8_t* out, uint32_t bytes) { return read_exactly(offset, out, bytes); }),
      frames_([this](uint64_t offset, uint8_t* out, uint32_t bytes) { return read_exactly(offset, out, bytes); }) {
  volume.get_geometry(&fd_, &volume_start_, &sector_count_);
  // FAT entries and exFAT sets name clusters below the claimed sector count,
  // as far as 32 bits reach: an entry of a cut image may name a cluster past
  // its end.
  cluster_limit_ = static_cast<uint32_t>(std::min<uint64_t>(sector_count_, 0xFFFFFFFF));
  if (mul_overflows(sector_count_, sector_bytes_, &claimed_bytes_))
    claimed_bytes_ = UINT64_MAX;
  // Only the sectors the device holds are read, whatever the boot sector
  // claims.
  sector_count_ = std::min(sector_count_, volume.readable_sectors());
}

scan_sector::~scan_sector() = default;

uint64_t scan_sector::read_buffer_bytes(uint16_t sector_bytes) {
  return std::min(kReadSectors * sector_bytes, kLargestRead);
}

bool scan_sector::stop_requested() const { return volume_.scan_cancelled(); }

bool scan_sector::read_exactly(uint64_t offset, uint8_t* out, uint32_t bytes) const {
  return read_at(fd_, out, offset, bytes) == static_cast<int64_t>(bytes);
}

Status scan_sector::run() {
  if (fd_ <= 0 || sector_count_ == 0 || sector_bytes_ == 0)
    return {};
  const uint64_t buffer_bytes = read_buffer_bytes(sector_bytes_);
  Result<std::unique_ptr<uint8_t[]>> buffer = make_checked<std::unique_ptr<uint8_t[]>>(
      allocation_site::deep_scan_buffer, [&] { return std::unique_ptr<uint8_t[]>(new uint8_t[buffer_bytes]); });
  if (!buffer)
    return buffer.error();
  const sector_bitmap* marks = volume_.bitmap().get();
  uint64_t cur = 0;
  while (cur < sector_count_) {
    const uint64_t start = cur;
    progress_sector_ = cur;
    if (stop_requested())
      break;
    if (marks) {
      if (!marks->test(cur)) {
        // The run goes on to the next marked sector; each step polls the stop.
        while (!stop_requested() && ++cur < sector_count_ && !marks->test(cur)) {
        }
      }
    } else {
      cur = sector_count_;
    }
    if (cur > start)
      scan_run(buffer->get(), buffer_bytes, start, cur);
    ++cur;  // past the marked sector that ended the run
  }
  close_carved();
  buffer->reset();
  finish();
  return {};
}

void scan_sector::scan_run(uint8_t* buffer, uint64_t buffer_bytes, uint64_t first, uint64_t end) {
  const uint64_t sector_bytes = sector_bytes_;
  uint64_t offset = volume_start_ + first * sector_bytes;
  uint64_t remaining = (end - first) * sector_bytes;
  while (remaining > 0) {
    if (stop_requested())
      return;
    const uint64_t chunk = std::min(remaining, buffer_bytes);
    read_chunk(buffer, offset, chunk);
    progress_sector_ = chunk < buffer_bytes ? end : progress_sector_ + chunk / sector_bytes;
    offset += chunk;
    remaining -= chunk;
    host_notify(scan_progress,
                static_cast<float>(static_cast<double>(progress_sector_) * 100.0 / static_cast<double>(sector_count_)));
  }
}

void scan_sector::read_chunk(uint8_t* buffer, uint64_t offset, uint64_t bytes) {
  const uint64_t sector_bytes = sector_bytes_;
  const int64_t got = read_at(fd_, buffer, offset, static_cast<uint32_t>(bytes));
  const uint64_t whole = static_cast<uint64_t>(std::max<int64_t>(got, 0)) / sector_bytes * sector_bytes;
  if (whole >= bytes) {
    classify_chunk(buffer, bytes, offset);
    return;
  }
  // A bad sector or the end of the device: what came back is classified
  // with every sector after it that can still be read, and each unreadable
  // sector is a gap (it ends the carved file before it).
  uint64_t stretch = 0;
  uint64_t at = whole;
  uint64_t unreadable = 0;
  while (at < bytes && !stop_requested()) {
    if (read_at(fd_, buffer + at, offset + at, sector_bytes_) == sector_bytes_) {
      at += sector_bytes;
      continue;
    }
    if (at > stretch)
      classify_chunk(buffer + stretch, at - stretch, offset + stretch);
    ++unreadable;
    at += sector_bytes;
    stretch = at;
  }
  report_unreadable_sectors(unreadable);
  if (at > stretch)
    classify_chunk(buffer + stretch, std::min(at, bytes) - stretch, offset + stretch);
}

void scan_sector::classify_chunk(const uint8_t* buffer, uint64_t length, uint64_t offset) {
  const uint64_t sector_bytes = sector_bytes_;
  if (!buffer || length < sector_bytes || length % sector_bytes)
    return;
  for (uint64_t pos = 0; pos < length; pos += sector_bytes) {
    const uint8_t* p = buffer + pos;
    const uint64_t abs = offset + pos;
    if (zero_filled(p, sector_bytes_)) {
      take_zero_sector(abs);
      continue;
    }
    // Boot sectors are neither content nor a gap: the contiguity test ends
    // a carved file at the next content sector.
    if (detect_fs(p)) {
      zero_sectors_ = 0;
      continue;
    }
    deep_sector sector{{p, static_cast<size_t>(length - pos)}, sector_bytes_, abs, offset, false};
    if (take_metadata(sector))
      continue;
    classify_content(p, pos, length - pos, abs);
  }
}

bool scan_sector::take_metadata(const deep_sector& sector) {
  const uint8_t* p = sector.bytes.data();
  if (file_record_sector(p, sector_bytes_)) {
    zero_sectors_ = 0;
    close_carved();
    if (deep_collector* c =
            collector_on_first_use(&ntfs_records_, make_ntfs_sector_collector, volume_, &carved_by_name_))
      c->take_sector(sector);
    return true;
  }
  // A file's first sector is never a directory sector, however its bytes
  // look entry by entry (a FLAC stream's vendor text can).
  if (validate_dir_entries(p, sector_bytes_, cluster_limit_) && !starts_file(sector)) {
    zero_sectors_ = 0;
    close_carved();
    deep_collector* c = collector_on_first_use(&fat_records_, make_fat_sector_collector, volume_, &carved_by_name_);
    deep_sector fat = sector;
    fat.follows_directory_sector = fat_sector_taken_ && sector.offset - last_fat_offset_ <= sector_bytes_;
    if (c && c->take_sector(fat)) {
      last_fat_offset_ = sector.offset;
      fat_sector_taken_ = true;
      return true;
    }
    return false;  // read as content
  }
  if (validate_entry_set({p, sector_bytes_}, uint64_t{cluster_limit_} + 2, claimed_bytes_, 2)) {
    zero_sectors_ = 0;
    close_carved();
    if (deep_collector* c =
            collector_on_first_use(&exfat_records_, make_exfat_sector_collector, volume_, &carved_by_name_))
      c->take_sector(sector);
    return true;
  }
  return false;
}

void scan_sector::classify_content(const uint8_t* sector, uint64_t before, uint64_t available, uint64_t offset) {
  const content_sector here{sector, available, offset};
  int32_t pending = 0;
  int32_t kind = identify_content(sector, available, &pending, &extension_);
  const bool contiguous = current_ && offset - last_content_offset_ == sector_bytes_;
  // The end record of the package being carved reads as an empty archive
  // when it starts a sector.
  if (uint64_t end = 0;
      kind == kind_zip && contiguous && package_end_.active() && package_end_.record_ends_package(offset, &end))
    kind = kind_none;
  if (kind == kind_mp3 && inside_audio_stream(sector, before, available, offset, contiguous))
    kind = kind_none;
  switch (kind) {
    case kind_zero_sector: take_zero_sector(offset); return;
    case kind_none: extend_carved(here); break;
    case kind_aac:
      // An ADTS stream has a frame header in many sectors: one carries on
      // the stream before it.
      if (contiguous && current_->kind == kind_aac)
        extend_carved(here);
      else
        start_carved(here, kind, pending);
      break;
    default: start_carved(here, kind, pending); break;
  }
  last_content_offset_ = offset;
}

bool scan_sector::starts_file(const deep_sector& sector) {
  int32_t pending = 0;
  const int32_t kind = identify_content(sector.bytes.data(), sector.bytes.size(), &pending, &extension_);
  return kind != kind_none && kind != kind_zero_sector;
}

// An MPEG audio frame header starts a sector now and then inside a stream:
// where the frames of the stream being carved lead, right after a frame of
// the same stream, or in a video file's sound track. Only a tag or an
// encoder's first frame always starts a file.
bool scan_sector::inside_audio_stream(const uint8_t* sector, uint64_t before, uint64_t available, uint64_t offset,
                                      bool contiguous) const {
  if (mpeg_audio_frame_bytes(sector) == 0 || mpeg_audio_stream_start(sector, available))
    return false;
  if (contiguous && current_->kind == kind_mp3 && frames_.frame_at(offset))
    return true;
  if (contiguous && holds_sound_track(current_->kind))
    return true;
  return frames_.frame_ends_at(sector, before, offset);
}

void scan_sector::take_zero_sector(uint64_t offset) {
  if (++zero_sectors_ > kZeroSectorLimit) {
    zero_sectors_ = 0;
    close_carved();
  } else {
    extend_carved({nullptr, 0, offset});
  }
  last_content_offset_ = offset;
}

void scan_sector::extend_carved(const content_sector& sector) {
  if (!current_)
    return;
  if (sector.offset - last_content_offset_ != sector_bytes_) {
    close_carved();
  } else if (current_->runs.size() == 1) {
    current_->runs[0].count += sector_bytes_;
    follow_carved(sector);
  }
}

void scan_sector::start_carved(const content_sector& sector, int32_t kind, int32_t pending_bytes) {
  zero_sectors_ = 0;
  close_carved();
  auto file = std::make_shared<tagUnknownFormatFileInfoEx>();
  file->name = std::make_shared<std::u16string>(vq::text::wformat(u"%I64x.%s", sector.offset, extension_));
  file->kind = kind;
  file->runs.push_back({sector.offset, sector_bytes_});
  current_ = file;
  if (kind == kind_compound || (kind == kind_zip && pending_bytes != 0))
    refine_lists_[kind].push_back(std::move(file));
  // Every ZIP package kind: the archive and the packages it holds.
  if (package_result_kind(kind) == kind) {
    package_end_.begin(sector.offset);
    follow_carved(sector);
  } else if (kind == kind_mp3) {
    frames_.begin(sector.bytes, sector.available, sector.offset, sector_bytes_);
  } else if (kind == kind_pdf) {
    document_end_.begin();
    follow_carved(sector);
  }
}

// What the current file's kind says of its sectors as they join it: a
// package ends with its end record and comment (the sectors after it go back
// to the scan), an MPEG audio stream's frames are followed, and a PDF's
// "%%EOF" lines are looked for (the last one ends it when it closes).
void scan_sector::follow_carved(const content_sector& sector) {
  if (current_->kind == kind_mp3) {
    frames_.take_sector(sector.bytes, sector.available, sector.offset, sector_bytes_);
    return;
  }
  if (current_->kind == kind_pdf) {
    document_end_.take_sector(sector.bytes, sector_bytes_, sector.offset);
    return;
  }
  const uint64_t end = package_end_.take_sector(sector.bytes, sector_bytes_, sector.offset);
  kr::run& r = current_->runs[0];
  if (end == 0 || end - r.start > r.count)
    return;
  r.count = end - r.start;
  close_carved();
}

void scan_sector::close_carved() {
  package_end_.stop();
  frames_.stop();
  const uint64_t document_end = document_end_.active() ? document_end_.end() : 0;
  document_end_.stop();
  if (!current_)
    return;
  carved_ptr file = std::move(current_);
  current_.reset();
  if (file->runs.size() == 1) {
    kr::run& r = file->runs[0];
    // Every revision up to the last one stays; what follows is not the
    // document's.
    if (file->kind == kind_pdf && document_end > r.start && document_end - r.start <= r.count)
      r.count = document_end - r.start;
    file->size = r.count;
  }
  carved_by_name_.emplace(file->name, file);
  report_file(data_insert_found_file, file, nullptr, nullptr);
}

void scan_sector::finish() {
  refine_carved_types();
  for (auto* slot : {&fat_records_, &ntfs_records_, &exfat_records_}) {
    if (*slot)
      (*slot)->finish();
  }
}

deep_collector* scan_sector::collector(uint8_t origin) const {
  switch (origin) {
    case kOriginFatCollector: return fat_records_.get();
    case kOriginNtfsCollector: return ntfs_records_.get();
    case kOriginExfatCollector: return exfat_records_.get();
    default: return nullptr;
  }
}

}  // namespace kr
