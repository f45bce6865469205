#include "engine/ntfs/ntfs_recover.h"

#include <algorithm>
#include <new>

#include "engine/core/allocation.h"
#include "engine/core/engine_state.h"
#include "engine/core/fs_factory.h"
#include "engine/core/recycle_bin.h"
#include "engine/core/sector_bitmap.h"
#include "engine/ntfs/logfile_journal.h"
#include "engine/ntfs/parse_record.h"
#include "platform/text/utf.h"

namespace kr {

std::unique_ptr<recover_impl> make_ntfs_volume(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep) {
  return std::unique_ptr<recover_impl>(new (std::nothrow) ntfs::ntfs_recover(fd, std::move(boot), start, deep));
}

}  // namespace kr

namespace kr::ntfs {

ntfs_recover::ntfs_recover(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep)
    : recover_impl(fd, std::move(boot), start, deep) {
  if (!boot_)
    return;
  const ntfs_boot_sector& b = boot_->ntfs();
  // Every later division, shift and allocation relies on these: a boot sector
  // whose geometry is implausible leaves the volume unusable instead.
  Result<ntfs_geometry> parsed = parse_ntfs_geometry(*boot_);
  if (parsed) {
    geometry_ = *parsed;
    geometry_ok_ = true;
  }
  log_volume(u"ntfs", b.bytes_per_sector.get(), b.total_sectors.get());
  if (!parsed)
    log_msg(u"%hs\n", parsed.error().message);
}

uint64_t ntfs_recover::total_sectors() const { return boot_ ? boot_->ntfs().total_sectors.get() : 0; }

uint64_t ntfs_recover::cluster_offset(uint64_t cluster) const {
  if (!geometry_ok_)
    return 0;
  // An offset that does not fit lies beyond every volume: reads of it fail.
  std::optional<uint64_t> offset = geometry_.cluster_offset(cluster);
  uint64_t absolute = 0;
  return offset && !add_overflows(*offset, start_, &absolute) ? absolute : UINT64_MAX;
}

bool ntfs_recover::is_hole(const run& r) const { return r.start == 0; }

uint16_t ntfs_recover::sector_bytes() const { return boot_ ? boot_->ntfs().bytes_per_sector.get() : 512; }

volume_io ntfs_recover::io(int fd, controllerimpl* controller) const {
  volume_io v;
  v.fd = fd;
  v.start = start_;
  v.geometry = geometry_;
  // Reads end where the device does, whatever the boot sector claims.
  v.geometry.volume_bytes = readable_bytes();
  v.controller = controller;
  return v;
}

bool ntfs_recover::read_record(int fd, uint64_t record, std::vector<uint8_t>* out, uint64_t* offset_out,
                               int* error) const {
  auto runs = mft_runs();
  return runs && geometry_.record_size && read_mft_record(io(fd, nullptr), *runs, record, out, offset_out, error);
}

uint64_t ntfs_recover::read_record_data(int fd, uint64_t record, data_sink sink, void* context, uint64_t limit,
                                        controllerimpl* controller, int* error,
                                        const tagNtfsFileInfoEx* version) const {
  auto runs = mft_runs();
  if (!runs)
    return 0;
  return ntfs::read_record_data(io(fd, controller), *runs, record, limit, sink, context, error, nullptr, version);
}

record_source ntfs_recover::mft_source(int fd, std::shared_ptr<const std::vector<run>> runs) const {
  volume_io v = io(fd, nullptr);
  return [v, runs = std::move(runs)](uint64_t record, std::vector<uint8_t>* out, uint64_t* offset, int* error) {
    return runs && v.geometry.record_size && read_mft_record(v, *runs, record, out, offset, error);
  };
}

bool ntfs_recover::record_data_runs(int fd, const tagNtfsFileInfoEx& version, std::vector<run>* runs, uint64_t* size,
                                    controllerimpl* controller) {
  return version_data_runs(io(fd, controller), mft_source(fd, mft_runs()), version, runs, size);
}

bool ntfs_recover::scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) {
  if (scan_fd() <= 0 || !boot_ || !scan_controller_ || !geometry_ok_)
    return false;
  std::deque<std::u16string> components;
  Status scanned = begin_quick_scan(path, &components);
  if (scanned) {
    if (!path)
      set_scan_path(u"");
    scanned = scan_volume(root_out, components);
  }
  bitmap_.reset();
  return scanned ? true : abort_quick_scan(scanned.error());
}

Status ntfs_recover::scan_volume(std::shared_ptr<tagFolderInfo>* root_out,
                                 const std::deque<std::u16string>& components) {
  const bool folder_scan = components.size() > 1;
  volume_io scan_io = io(scan_fd(), scan_controller_);
  mft_layout mft = read_mft_layout(scan_io, geometry_.mft_cluster);
  if (mft.root == 0)
    mft.root = kRootRecord;
  mft_runs_.store(std::make_shared<const std::vector<run>>(mft.runs));

  Result<std::shared_ptr<file_node_info>> made_collector =
      make_shared_checked<file_node_info>(allocation_site::collector, !folder_scan);
  if (!made_collector)
    return made_collector.error();
  Result<std::shared_ptr<ntfs_root_folder>> made_root =
      make_shared_checked<ntfs_root_folder>(allocation_site::root_folder);
  if (!made_root)
    return made_root.error();
  std::shared_ptr<file_node_info> collector = std::move(*made_collector);
  std::shared_ptr<ntfs_root_folder> root = std::move(*made_root);
  root->ntfs().own = mft.root & kRecordNumberMask;
  root->name = std::make_shared<std::u16string>(components.empty() ? std::u16string() : components.front());
  collector->set_root(root->ntfs().own);
  collector->register_folder(root);
  collector->set_keeper(root);
  // Calls on other threads may be reading the previous collector's records.
  std::atomic_store(&collector_, collector);

  bool recycle_scan = false;
  if (folder_scan) {
    Result<bool> selected = select_scan_folder(components, *collector, root);
    if (!selected)
      return selected.error();
    recycle_scan = *selected;
  } else {
    Result<std::shared_ptr<sector_bitmap>> bitmap =
        make_shared_checked<sector_bitmap>(allocation_site::sector_bitmap, *this);
    if (!bitmap)
      return bitmap.error();
    bitmap_ = std::move(*bitmap);
    bitmap_->mark_runs(&mft.runs, static_cast<int64_t>(std::min<uint64_t>(mft.size, INT64_MAX)));
  }
  read_records(scan_io, mft, *collector, root_out);
  restore_recycle_bin(this, recycle_scan, root);
  if (!scan_cancelled() && deep_ && !folder_scan)
    finish_quick_scan();
  return {};
}

Result<bool> ntfs_recover::select_scan_folder(const std::deque<std::u16string>& components, file_node_info& collector,
                                              const std::shared_ptr<ntfs_root_folder>& root) {
  const bool recycle_scan = names_recycle_bin({components.begin() + 1, components.end()});
  uint64_t target = find_path(root->ntfs().own, components, collector, root);
  if (target == 0)
    return make_error(ErrorKind::path_not_found, "scan path not found");
  log_msg(u"add white:0x%I64x\n", target);
  collector.add_to_whitelist(target);
  if (!recycle_scan) {
    uint64_t bin = find_path(root->ntfs().own, {u"", std::u16string(kRecycleBinFolder)}, collector, root);
    if (bin) {
      log_msg(u"add white:0x%I64x\n", bin);
      collector.add_to_whitelist(bin);
    }
  }
  publish_folder_tree(root);
  return recycle_scan;
}

std::unique_ptr<logfile_journal> ntfs_recover::analyse_journal(const volume_io& scan_io, file_node_info& collector) {
  // System records are never linked into the tree: the journal is read
  // through its record, into storage of the size the record gives, made
  // once. A size no journal has (a damaged record) is grown into as the
  // bytes arrive instead.
  constexpr uint64_t kLargestJournal = uint64_t{256} << 20;
  const uint64_t claimed = record_data_size(scan_io, mft_source(scan_io.fd, mft_runs()), kLogFileRecord);
  write_buffer_info data(claimed <= std::min(kLargestJournal, readable_bytes()) ? claimed : 0);
  if (read_record_data(scan_io.fd, kLogFileRecord, append_sink, &data, 0, scan_controller_, nullptr) == 0 || !data.data)
    return nullptr;
  auto journal = std::make_unique<logfile_journal>(0, scan_controller_);
  journal->analyse({data.data.get(), static_cast<size_t>(data.used)}, &collector, scan_io, this);
  return journal;
}

void ntfs_recover::read_records(const volume_io& scan_io, const mft_layout& mft, file_node_info& collector,
                                std::shared_ptr<tagFolderInfo>* root_out) {
  parse_context context;
  context.collector = &collector;
  context.bitmap = bitmap_.get();
  context.io = scan_io;
  std::unique_ptr<logfile_journal> journal;
  if (!mft.runs.empty()) {
    read_mft_records(scan_io, mft, context);
    if (!scan_cancelled())
      collector.resolve_pending();
    journal = analyse_journal(scan_io, collector);
  }
  if (!scan_cancelled()) {
    collector.finish(root_out);
    // Folder versions whose parents the tree lacked show now, path lost.
    if (journal)
      journal->emit_all_folder_versions(collector, true);
  }
}

}  // namespace kr::ntfs
