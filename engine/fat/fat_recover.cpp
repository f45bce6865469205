#include "engine/fat/fat_recover.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/core/allocation.h"
#include "engine/core/engine_state.h"
#include "engine/core/fat_helpers.h"
#include "engine/core/fs_factory.h"
#include "engine/core/recycle_bin.h"
#include "engine/core/sector_bitmap.h"
#include "engine/core/volume_io.h"
#include "engine/fat/fat_dir_walk.h"
#include "platform/text/utf.h"

namespace kr {

fat_recover::fat_recover(int fd, int kind, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep)
    : recover_impl(fd, std::move(boot), start, deep), kind_(kind) {
  if (!boot_)
    return;
  Result<fat_geometry> parsed = parse_fat_geometry(kind_, *boot_);
  if (parsed)
    geometry_ = *parsed;
  log_volume(kind_ == fs_kind_fat32 ? u"fat32" : u"fat16", boot_->fat().bytes_per_sector.get(),
             fat_recover::total_sectors());
  if (!parsed)
    log_msg(u"%hs\n", parsed.error().message);
}

uint64_t fat_recover::total_sectors() const { return boot_ ? boot_total_sectors(kind_, *boot_) : 0; }

uint64_t fat_recover::volume_bytes() const {
  uint64_t bytes = 0;
  return mul_overflows(sector_bytes(), total_sectors(), &bytes) ? 0 : bytes;
}

uint32_t fat_recover::cluster_bytes() const {
  if (!boot_)
    return 0;
  const fat_bpb& b = boot_->fat();
  return sectors_per_cluster(static_cast<int8_t>(b.sectors_per_cluster)) * b.bytes_per_sector.get();
}

uint64_t fat_recover::cluster_offset(uint64_t cluster) const {
  std::optional<uint64_t> offset = geometry_ ? geometry_->cluster_offset(cluster) : std::nullopt;
  uint64_t absolute = 0;
  return offset && !add_overflows(start_, *offset, &absolute) ? absolute : 0;
}

uint64_t fat_recover::item_capacity() const {
  if (!geometry_)
    return 0;
  const uint64_t readable = readable_bytes();
  const uint64_t on_device = readable > geometry_->data_offset ? readable - geometry_->data_offset : 0;
  return std::min(geometry_->cluster_count * geometry_->cluster_bytes, on_device);
}

void fat_recover::keep_tables(std::shared_ptr<const fat_table> fat, std::shared_ptr<const cluster_bitset> live) {
  fat_.store(std::move(fat));
  live_clusters_.store(std::move(live));
}

std::vector<run> fat_recover::data_runs(const tagFileInfo& item) const {
  std::shared_ptr<const fat_table> fat = fat_.load();
  if (item.deleted != 1 || item.origin != 0 || item.runs.empty() || !fat || !geometry_)
    return item.runs;
  std::shared_ptr<const cluster_bitset> live = live_clusters_.load();
  const uint64_t cb = geometry_->cluster_bytes;
  const uint64_t bytes = std::min(item.size, item_capacity());
  // On FAT a cluster is in use when its entry is not free; a chain of the
  // deleted file's own is in use too, so only live items' clusters spoil it.
  cluster_use use{[&fat](uint64_t c) { return fat->classify(fat->entry(c)) != fat_link::free; },
                  [&live](uint64_t c) { return live && live->test(c); }};
  // Without the live items of a whole walk, a chain cannot be told from a
  // live file's that took the deleted one's place.
  return deleted_file_runs(*fat, static_cast<uint32_t>(item.runs.front().start), bytes / cb + (bytes % cb ? 1 : 0),
                           live != nullptr, use);
}

uint16_t fat_recover::sector_bytes() const { return boot_ ? boot_->fat().bytes_per_sector.get() : 512; }

bool fat_recover::verify_root(uint16_t sector_size) {
  if (!boot_ || scan_fd() <= 0 || !geometry_)
    return false;
  const fat_geometry& g = *geometry_;
  uint64_t location = kind_ == fs_kind_fat32 ? cluster_offset(g.root_cluster) : start_ + g.root_region_offset;
  if (sector_size != g.bytes_per_sector || location == 0)
    return false;
  std::unique_ptr<uint8_t[]> sector(new (std::nothrow) uint8_t[g.bytes_per_sector]);
  if (!sector || read_at(scan_fd(), sector.get(), location, g.bytes_per_sector) < g.bytes_per_sector)
    return false;
  const auto& first = *reinterpret_cast<const fat_dir_entry*>(sector.get());
  if (first.attributes == kFatAttrVolumeLabel)
    return true;
  return validate_dir_entries(sector.get(), g.bytes_per_sector, g.cluster_limit);
}

bool fat_recover::scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) {
  if (scan_fd() <= 0 || !boot_)
    return false;
  std::deque<std::u16string> components;
  if (Status opened = begin_quick_scan(path, &components); !opened)
    return abort_quick_scan(opened.error());
  std::u16string root_name;
  if (!components.empty()) {
    // The drive part ("*:" or a letter and a colon) names the root.
    root_name = std::move(components.front());
    components.pop_front();
  }
  // Once the path is split, a scan that ends early still answers true: the
  // host learns of the failure from the events.
  if (Status scanned = scan_body(root_out, std::move(root_name), std::move(components)); !scanned)
    abort_quick_scan(scanned.error());
  bitmap_.reset();
  return true;
}

Status fat_recover::scan_body(std::shared_ptr<tagFolderInfo>* root_out, std::u16string root_name,
                              std::deque<std::u16string> components) {
  // A geometry that cannot be trusted leaves no FAT to read.
  if (!geometry_)
    return make_error(ErrorKind::fat_unusable, "no FAT without a trusted geometry");
  const fat_geometry& g = *geometry_;
  Result<std::unique_ptr<fat_table>> read = read_first_fat(scan_fd(), g, start_, readable_bytes());
  if (!read)
    return read.error();
  std::shared_ptr<const fat_table> fat(std::move(*read));
  // Without its memory, deleted files only lose the test of an intact chain.
  auto live = std::shared_ptr<cluster_bitset>(new (std::nothrow) cluster_bitset(fat->linkable_end()));
  Result<std::shared_ptr<sector_bitmap>> bitmap =
      make_shared_checked<sector_bitmap>(allocation_site::sector_bitmap, *this);
  if (!bitmap)
    return bitmap.error();
  bitmap_ = std::move(*bitmap);
  Result<std::shared_ptr<tagFatFolderInfoEx>> made =
      make_shared_checked<tagFatFolderInfoEx>(allocation_site::root_folder);
  if (!made)
    return made.error();
  std::shared_ptr<tagFatFolderInfoEx> root = std::move(*made);
  root->name = std::make_shared<std::u16string>(std::move(root_name));
  root->fat_attributes = kFatAttrDirectory;
  // The FAT16 root is a fixed region, not a cluster: 0 keeps a folder that
  // starts at cluster 2 from passing for the root.
  root->first_cluster = kind_ == fs_kind_fat32 ? g.root_cluster : 0;
  if (root_out)
    *root_out = root;

  fat_walk_context context{this, scan_fd(), &g, fat.get(), bitmap_.get(), scan_controller_};
  fat_dir_reader reader(context);
  if (!reader.ok())
    return make_error(ErrorKind::no_memory, "directory buffer");
  if (components.empty()) {
    context.live = live.get();
    if (kind_ == fs_kind_fat32 && live) {
      std::vector<run> root_chain;
      fat->append_runs(g.root_cluster, UINT64_MAX, &root_chain);
      live->set_runs(root_chain);
    }
    walk_fat_folder(context, reader, root, fat_root_cursor(context, reader), true);
    // Only a whole walk knows every live item.
    keep_tables(fat, scan_cancelled() ? nullptr : std::move(live));
    restore_recycle_bin(this, false, root);
    if (scan_controller_ && !scan_controller_->is_cancelled())
      finish_quick_scan();
    return {};
  }
  bool recycle_scan = names_recycle_bin(components);
  std::shared_ptr<tagFatFolderInfoEx> target;
  if (find_fat_path(context, reader, root, &components, &target) == 0 || !target)
    return make_error(ErrorKind::path_not_found, "scan path not found");
  publish_folder_tree(root);
  walk_fat_folder(context, reader, target, reader.chain_cursor(target->first_cluster), true);
  keep_tables(fat, nullptr);
  if (!scan_controller_ || scan_controller_->is_cancelled())
    return {};
  if (!recycle_scan)
    scan_fat_recycle_bin(context, reader, root);
  restore_recycle_bin(this, recycle_scan, root);
  return {};
}

std::unique_ptr<recover_impl> make_fat_volume(int kind, int fd, std::shared_ptr<_boot_sector> boot, uint64_t start,
                                              bool deep) {
  return std::unique_ptr<recover_impl>(new (std::nothrow) fat_recover(fd, kind, std::move(boot), start, deep));
}

}  // namespace kr
