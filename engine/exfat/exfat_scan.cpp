#include "engine/exfat/exfat_scan.h"

#include <new>

#include "engine/core/allocation.h"
#include "engine/core/engine_state.h"
#include "engine/core/recycle_bin.h"
#include "engine/core/sector_bitmap.h"
#include "platform/text/utf.h"

namespace kr {

namespace {

// A directory's size as the walk counts it; -1 reads its runs whole.
int64_t walk_size(uint64_t size) { return size > INT64_MAX ? -1 : static_cast<int64_t>(size); }

}  // namespace

bool exfat_recover::scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) {
  if (scan_fd() <= 0 || !boot_ || !geometry_ok_)
    return false;
  exfat_scan scan(*this);
  Result<bool> result = scan.execute(root_out, path);
  bitmap_.reset();
  return result ? *result : abort_quick_scan(result.error());
}

Result<bool> exfat_scan::execute(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) {
  exfat_recover& v = volume_;
  if (Status opened = v.begin_quick_scan(path, &components_); !opened)
    return opened.error();
  std::u16string root_name;
  if (!components_.empty()) {
    root_name = std::move(components_.front());
    components_.pop_front();
  }
  if (Status loaded = load_tables(); !loaded)
    return loaded.error();
  const std::vector<run> root_runs = v.root_cluster_runs(v.root_cluster());
  v.mark_valid_root_sectors(root_runs);
  Result<std::shared_ptr<tagExFatFolderInfoEx>> made =
      make_shared_checked<tagExFatFolderInfoEx>(allocation_site::root_folder);
  if (!made)
    return made.error();
  std::shared_ptr<tagExFatFolderInfoEx> root = std::move(*made);
  root->name = std::make_shared<std::u16string>(std::move(root_name));
  root->finfo.attributes = exfat::kAttributeDirectory;
  if (!root_runs.empty()) {
    root->first_cluster = root_runs.front().start;
    walked_live_.insert(root->first_cluster);
  }
  *root_out = root;

  const bool path_scan = !components_.empty();
  Result<bool> result = path_scan ? folder_path_scan(root, root_runs) : walk_directory(root_runs, -1, root, nullptr);
  if (!result)
    return result.error();
  walk_queue();
  restore_recycle_bin(&v, recycle_path_, root);
  if (!path_scan && v.scan_controller() && !v.scan_cancelled())
    v.finish_quick_scan();
  return result;
}

Status exfat_scan::load_tables() {
  exfat_recover& v = volume_;
  if (Status loaded = v.load_fat(); !loaded)
    return loaded;
  v.read_allocation_bitmap();
  if (!v.allocation_bitmap_)
    return make_error(ErrorKind::bitmap_unusable, "no usable allocation bitmap");
  Result<std::shared_ptr<sector_bitmap>> bitmap = make_shared_checked<sector_bitmap>(allocation_site::sector_bitmap, v);
  if (!bitmap)
    return bitmap.error();
  v.bitmap() = std::move(*bitmap);
  return {};
}

Result<bool> exfat_scan::folder_path_scan(const std::shared_ptr<tagExFatFolderInfoEx>& root,
                                          const std::vector<run>& root_runs) {
  exfat_recover& v = volume_;
  recycle_path_ = names_recycle_bin(components_);
  current_ = root;
  std::shared_ptr<tagExFatFileInfoEx> found = find_path_entry(root_runs, -1);
  if (!found)
    return make_error(ErrorKind::path_not_found, "scan path not found");
  publish_folder_tree(root);
  bool result = walk_directory(found->runs, walk_size(found->size), current_, nullptr);
  if (!result || v.scan_cancelled() || recycle_path_)
    return result;
  // A folder scan also shows what the volume's recycle bin holds.
  components_.assign(1, std::u16string(kRecycleBinFolder));
  current_ = root;
  std::shared_ptr<tagExFatFileInfoEx> bin = find_path_entry(root_runs, -1);
  if (bin) {
    int status = directory_status_normal;
    report_folder(data_insert_folder, current_, &status, nullptr);
    result = walk_directory(bin->runs, walk_size(bin->size), current_, nullptr);
  }
  return result;
}

bool exfat_scan::walk_directory(const std::vector<run>& runs, int64_t size,
                                std::shared_ptr<tagExFatFolderInfoEx> folder,
                                const std::shared_ptr<tagExFatFileInfoEx>& entry) {
  exfat_recover& v = volume_;
  if (runs.empty())
    return false;
  if (!folder && !(folder = new_record<tagExFatFolderInfoEx>()))
    return false;
  if (entry)
    attach_walked_folder(folder, *entry);
  std::shared_ptr<tagExFatFileInfoEx> pending;
  entry_block_target target{folder, &pending, &directories_, v.bitmap().get(), v.scan_controller()};
  const entry_set_geometry geometry = v.set_geometry();
  const bool deleted = folder->deleted != 0;
  auto end = v.read_directory(runs, size, {}, [&](std::span<const uint8_t> part, uint64_t, bool follows) {
    if (!follows)
      pending.reset();  // a set cut by an unreadable sector
    // The clusters of a deleted folder may hold anything by now: only blocks
    // of genuine entries are read.
    if (!deleted || validate_entry_set(part, v.cluster_end(), v.volume_bytes(), v.root_cluster()))
      parse_entry_block(part, geometry, target);
    return false;
  });
  return end != exfat_recover::ReadEnd::nothing_read;
}

bool exfat_scan::entry_repeats_ancestor(const tagExFatFileInfoEx& entry) const {
  if (entry.runs.empty())
    return false;
  auto parent = std::dynamic_pointer_cast<tagExFatFolderInfoEx>(entry.parent.lock());
  return parent && parent->has_ancestor_cluster(entry.runs.front().start);
}

void exfat_scan::attach_walked_folder(const std::shared_ptr<tagExFatFolderInfoEx>& folder,
                                      const tagExFatFileInfoEx& entry) {
  folder->copy_from_entry(entry);
  std::shared_ptr<tagFolderInfo> parent = entry.parent.lock();
  if (!parent)
    return;
  folder->status = parent->status;
  if (parent->deleted)
    folder->deleted = 1;
  parent->add_folder({folder->name, folder});
}

void exfat_scan::walk_queue() {
  exfat_recover& v = volume_;
  while (!directories_.empty() && !v.scan_cancelled()) {
    std::shared_ptr<tagExFatFileInfoEx> entry = std::move(directories_.front());
    directories_.pop_front();
    if (entry->runs.empty())
      continue;
    const uint64_t first = entry->runs.front().start;
    sector_bitmap* marks = v.bitmap().get();
    const bool marked = marks && marks->test_offset(first);
    if (!entry->deleted) {
      // The sector bitmap is the visited set of live directories; the set of
      // first clusters stands in when its array could not be had.
      if (marked || !walked_live_.insert(first).second)
        continue;
      if (marks)
        marks->mark_runs(&entry->runs, walk_size(entry->size));
    } else {
      if (marked && entry_repeats_ancestor(*entry))
        continue;
      // Deleted directories are never marked: without this set, deleted
      // folders leading into each other's clusters would be walked forever.
      if (!walked_deleted_.insert(first).second)
        continue;
    }
    walk_directory(entry->runs, walk_size(entry->size), nullptr, entry);
  }
}

}  // namespace kr
