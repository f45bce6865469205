#include "engine/ntfs/ntfs_sector_records.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/core/allocation.h"
#include "engine/core/le.h"
#include "engine/core/recover_impl.h"
#include "engine/core/recycle_bin.h"
#include "engine/core/volume_io.h"
#include "engine/ntfs/logfile_journal.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/parse_record.h"
#include "platform/text/utf.h"

namespace kr::ntfs {

namespace {

constexpr std::u16string_view kLogFileName = u"$LogFile";

bool named(const tagNtfsFolderInfoEx& folder, std::u16string_view name) {
  return folder.name && vq::text::equals_ignore_case(*folder.name, name);
}

}  // namespace

bool rebuild_mft::read_record(int fd, uint64_t record, std::vector<uint8_t>* out, uint64_t* offset_out,
                              uint16_t sector_bytes) const {
  auto it = offsets_.find(record);
  if (it == offsets_.end() || !out)
    return false;
  const uint64_t offset = it->second;
  if (offset_out)
    *offset_out = offset;
  if (sector_bytes <= kDeepRecordBytes || !std::has_single_bit(sector_bytes)) {
    out->assign(kDeepRecordBytes, 0);
    return read_at(fd, out->data(), offset, kDeepRecordBytes) == static_cast<int64_t>(kDeepRecordBytes);
  }
  // Devices with larger sectors are read a whole sector at a time.
  const uint64_t within = offset % sector_bytes;
  out->assign(sector_bytes, 0);
  if (within + kDeepRecordBytes > sector_bytes ||
      read_at(fd, out->data(), offset - within, sector_bytes) != static_cast<int64_t>(sector_bytes))
    return false;
  out->erase(out->begin(), out->begin() + static_cast<std::ptrdiff_t>(within));
  out->resize(kDeepRecordBytes);
  return true;
}

record_source rebuild_mft::source(int fd, uint16_t sector_bytes) const {
  return [this, fd, sector_bytes](uint64_t record, std::vector<uint8_t>* out, uint64_t* offset, int*) {
    return read_record(fd, record, out, offset, sector_bytes);
  };
}

uint64_t round_up_pow2_units(uint64_t value, uint16_t unit) {
  if (unit == 0 || value <= unit)
    return unit;
  const uint64_t units = (value + unit - 1) / unit;
  if (units > (uint64_t{1} << 62) / unit)
    return UINT64_MAX;
  return unit * std::bit_ceil(units);
}

file_node_info2::file_node_info2(recover_impl& volume)
    : file_node_info(true), volume_(volume), keeper_(std::make_shared<ntfs_root_folder>()) {
  set_keeper(keeper_);
}

void file_node_info2::add_file(uint64_t parent, file_ptr file) {
  if (!file)
    return;
  file->deleted = 0;
  file_node_info::add_file(parent, std::move(file));
}

void file_node_info2::add_folder(uint64_t parent, folder_ptr folder) {
  if (!folder)
    return;
  if (parent == kRootRecord)
    folder->status = directory_status_complete;
  else if (auto linked = folder->parent.lock())
    folder->status = linked->status;
  else
    folder->status = directory_status_path_lost;
  folder->deleted = 0;
  file_node_info::add_folder(parent, std::move(folder));
}

uint64_t file_node_info2::estimate_cluster_bytes() const {
  const uint16_t ss = volume_.sector_bytes();
  uint64_t estimate = 0, largest = 0;
  for (const auto& [parent, files] : parked_files()) {
    for (const file_ptr& file : files) {
      if (file->size <= ss || file->runs.empty())
        continue;
      uint64_t total = 0;
      for (const run& r : file->runs)
        total = std::min<uint64_t>(total + r.count, UINT64_MAX / 2);
      if (total > 1) {
        estimate = round_up_pow2_units(file->size / total, ss);
        break;
      }
      largest = std::max(largest, file->size);
    }
    if (estimate)
      break;
  }
  if (!estimate)
    estimate = round_up_pow2_units(largest, ss);
  const auto& boot = volume_.boot();
  if (volume_.fs_type() == fs_kind_ntfs && boot) {
    const uint64_t own = uint64_t{boot->ntfs().bytes_per_sector.get()} *
                         sectors_per_cluster(static_cast<int8_t>(boot->ntfs().sectors_per_cluster));
    estimate = std::max(estimate, own);
  }
  // A single file's size can suggest anything; NTFS clusters stop here.
  return std::min<uint64_t>(estimate, kLargestClusterBytes);
}

void file_node_info2::finish(std::shared_ptr<tagFolderInfo>* root_out) {
  if (root_out)
    root_out->reset();
  cluster_bytes_ = estimate_cluster_bytes();
  if (cluster_bytes_ == 0)
    return;
  file_node_info::finish(root_out);
}

volume_io file_node_info2::io(int fd, controllerimpl* controller) const {
  volume_io v;
  v.fd = fd;
  v.controller = controller;
  uint64_t sectors = 0;
  volume_.get_geometry(nullptr, &v.start, &sectors);
  const uint16_t ss = volume_.sector_bytes();
  v.geometry.bytes_per_sector = ss;
  v.geometry.cluster_bytes = static_cast<uint32_t>(cluster_bytes_);
  v.geometry.sectors_per_cluster = ss ? static_cast<uint32_t>(cluster_bytes_ / ss) : 0;
  v.geometry.record_size = kDeepRecordBytes;
  v.geometry.total_sectors = sectors;
  if (mul_overflows(sectors, ss, &v.geometry.volume_bytes))
    v.geometry.volume_bytes = UINT64_MAX;
  v.geometry.total_clusters = cluster_bytes_ ? v.geometry.volume_bytes / cluster_bytes_ : 0;
  return v;
}

bool file_node_info2::record_data_runs(int fd, const tagNtfsFileInfoEx& version, std::vector<run>* runs, uint64_t* size,
                                       controllerimpl* controller) {
  if (cluster_bytes_ == 0)
    return false;
  return version_data_runs(io(fd, controller), record_map_.source(fd, volume_.sector_bytes()), version, runs, size);
}

std::unique_ptr<write_buffer_info> file_node_info2::read_file_data(const tagFileInfo& item,
                                                                   controllerimpl* controller) {
  if (item.size == 0 || cluster_bytes_ == 0)
    return nullptr;
  auto buffer = std::unique_ptr<write_buffer_info>(new (std::nothrow) write_buffer_info(item.size));
  if (!buffer || !buffer->data)
    return nullptr;
  int fd = -1;
  volume_.get_geometry(&fd, nullptr, nullptr);
  const uint64_t got = stream_item_data(io(fd, controller), record_map_.source(fd, volume_.sector_bytes()), item,
                                        append_sink, buffer.get(), nullptr);
  return got == item.size && buffer->used == item.size ? std::move(buffer) : nullptr;
}

bool file_node_info2::copy_data(const tagFileInfo& item, int destination, int* error) {
  const int fd = volume_.recovery_fd() >= 0 ? volume_.recovery_fd() : volume_.scan_fd();
  if (cluster_bytes_ == 0 || fd < 0)
    return false;
  const uint64_t done =
      stream_item_data(io(fd, volume_.recovery_controller()), record_map_.source(fd, volume_.sector_bytes()), item,
                       descriptor_sink, &destination, error);
  if (done != item.size && error && *error == 0)
    *error = EIO;
  return done == item.size;
}

void file_node_info2::extents_json(const tagFileInfo& item, std::string* out) const {
  if (!has_usable_extents(item) || cluster_bytes_ == 0)
    return;
  const int fd = volume_.preview_fd() >= 0 ? volume_.preview_fd() : volume_.scan_fd();
  append_item_extents(io(fd, nullptr), record_map_.source(fd, volume_.sector_bytes()), item, out);
}

void file_node_info2::before_finish() {
  if (!logfile_ || (volume_.scan_controller() && volume_.scan_controller()->is_cancelled()))
    return;
  std::unique_ptr<write_buffer_info> data = read_file_data(*logfile_, volume_.scan_controller());
  if (!data)
    return;
  int fd = -1;
  volume_.get_geometry(&fd, nullptr, nullptr);
  logfile_journal journal(kOriginNtfsCollector, volume_.scan_controller());
  journal.analyse({data->data.get(), static_cast<size_t>(data->used)}, this, io(fd, volume_.scan_controller()), this);
}

void file_node_info2::after_finish() { pair_recycle_bin(); }

void file_node_info2::pair_recycle_bin() {
  folder_ptr bin;
  for (const auto& [own, folder] : folders()) {
    if (folder->ntfs().parent_record == kRootRecord && named(*folder, kRecycleBinFolder)) {
      bin = folder;
      break;
    }
  }
  if (!bin)
    return;
  controllerimpl* stop = volume_.scan_controller();
  std::vector<std::shared_ptr<tagFolderInfo>> users;
  for (const auto& entry : bin->folders)
    users.push_back(entry.second);
  for (const auto& user : users) {
    if (stop && stop->is_cancelled())
      return;
    restore_recycle_folder(&volume_, user, [&](tagFileInfo& info) { return read_file_data(info, stop); });
  }
}

ntfs_sector_records::ntfs_sector_records(recover_impl& volume)
    : volume_(volume), node_info_(std::make_shared<file_node_info2>(volume)), record_buffer_(kDeepRecordBytes) {}

void ntfs_sector_records::take_record(std::span<uint8_t> record, uint64_t offset) {
  parse_context context;
  context.collector = node_info_.get();
  context.origin = kOriginNtfsCollector;
  // Until the cluster size is estimated, sectors stand in for clusters.
  uint64_t sectors = 0;
  volume_.get_geometry(&context.io.fd, &context.io.start, &sectors);
  const uint16_t ss = volume_.sector_bytes();
  context.io.controller = volume_.scan_controller();
  context.io.geometry.bytes_per_sector = ss;
  context.io.geometry.cluster_bytes = ss;
  context.io.geometry.sectors_per_cluster = 1;
  context.io.geometry.record_size = kDeepRecordBytes;
  context.io.geometry.total_sectors = sectors;
  context.io.geometry.total_clusters = sectors;
  if (mul_overflows(sectors, ss, &context.io.geometry.volume_bytes))
    context.io.geometry.volume_bytes = UINT64_MAX;
  std::shared_ptr<tagNtfsFileInfoEx> file;
  const uint64_t number = parse_file_record(record, &file, nullptr, context);
  if (number == 0)
    return;
  node_info_->add_record_offset(number, offset);
  if (number == kLogFileRecord && file && file->name && *file->name == kLogFileName &&
      file->ntfs().parent_record == kRootRecord)
    node_info_->note_logfile(file);
}

bool ntfs_sector_records::take_sector(const deep_sector& sector) {
  const uint32_t ss = sector.sector_bytes;
  if (ss > kDeepRecordBytes) {
    // A larger sector holds several records, each in its own slot.
    for (uint32_t at = 0; at + kDeepRecordBytes <= ss && at + kDeepRecordBytes <= sector.bytes.size();
         at += kDeepRecordBytes) {
      std::memcpy(record_buffer_.data(), sector.bytes.data() + at, kDeepRecordBytes);
      take_record(record_buffer_, sector.offset + at);
    }
    return true;
  }
  // A record of two 512-byte sectors whose second half lies past the read
  // is read from the device again.
  if (sector.bytes.size() >= kDeepRecordBytes) {
    std::memcpy(record_buffer_.data(), sector.bytes.data(), kDeepRecordBytes);
  } else {
    int fd = -1;
    volume_.get_geometry(&fd, nullptr, nullptr);
    if (read_at(fd, record_buffer_.data(), sector.offset, kDeepRecordBytes) != kDeepRecordBytes)
      return true;
  }
  take_record(record_buffer_, sector.offset);
  return true;
}

void ntfs_sector_records::finish() { node_info_->finish(nullptr); }

bool ntfs_sector_records::recover_file(tagFileInfo& item, int destination, int* error) {
  return node_info_->copy_data(item, destination, error);
}

void ntfs_sector_records::extents_json(const tagFileInfo& item, std::string* out) {
  if (out)
    node_info_->extents_json(item, out);
}

}  // namespace kr::ntfs

namespace kr {

std::unique_ptr<deep_collector> make_ntfs_sector_collector(recover_impl& volume) {
  return std::make_unique<ntfs::ntfs_sector_records>(volume);
}

}  // namespace kr
