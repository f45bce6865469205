#include "engine/fat/fat_sector_records.h"

#include <bit>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "engine/core/parent_walk.h"
#include "engine/core/recover_impl.h"
#include "engine/deep/deep_item_data.h"
#include "engine/deep/deep_recycle.h"
#include "engine/kr_api.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace kr {

namespace {

bool is_recycle_bin(const tagFatFolderInfoEx& folder) {
  return (folder.fat_attributes & 0x06) == 0x06 && folder.name &&
         vq::text::equals_ignore_case(*folder.name, u"$RECYCLE.BIN");
}

// The smallest power-of-two multiple of `unit` that is at least `bytes`.
uint64_t round_up_pow2_units(uint64_t bytes, uint64_t unit) {
  if (bytes == 0 || unit == 0)
    return 0;
  const uint64_t units = (bytes + unit - 1) / unit;
  if (units > (uint64_t{1} << 32))
    return 0;
  return std::bit_ceil(units) * unit;
}

}  // namespace

fat_sector_records::fat_sector_records(recover_impl& volume)
    : volume_(volume), fat_volume_(volume.fs_type() == fs_kind_fat16 || volume.fs_type() == fs_kind_fat32) {}

bool fat_sector_records::take_sector(const deep_sector& sector) {
  const uint8_t* p = sector.bytes.data();
  if (!sector.follows_directory_sector && !continues_pending_entry(p, sector.sector_bytes))
    start_lost_folder(sector.offset);
  return parse_sector(p, sector.sector_bytes, sector.offset);
}

void fat_sector_records::start_lost_folder(uint64_t offset) {
  pending_.reset();
  lfn_sequence_ = 0;
  if (current_)
    drop_lost_folder_if_empty(current_);
  current_.reset();
  auto folder = new_record<fat_folderinfo2>();
  if (!folder)
    return;
  const uint64_t sector = volume_.sector_bytes() ? volume_.sector_bytes() : 512;
  folder->name = std::make_shared<std::u16string>(vq::text::wformat(u"Dir%I64x", offset / sector));
  folder->source_offset = offset;
  folder->status = directory_status_path_lost;
  current_ = folder;
  lost_folders_[offset] = folder;
}

void fat_sector_records::drop_lost_folder_if_empty(const folder_ptr& folder) {
  if (!folder || !folder->files.empty() || !folder->folders.empty())
    return;
  auto it = lost_folders_.find(folder->source_offset);
  if (it != lost_folders_.end() && it->second == folder)
    lost_folders_.erase(it);
}

std::optional<uint64_t> fat_sector_records::cluster_offset(uint64_t cluster) const {
  if (cluster_bytes_ != 0 && !cluster_bytes_from_volume_ && reference_)
    return (cluster - reference_->dot_cluster) * cluster_bytes_ + reference_->source_offset;
  // Only a FAT volume's own geometry says where FAT clusters lie.
  if (fat_volume_ && cluster_bytes_ != 0) {
    const uint64_t offset = volume_.cluster_offset(cluster);
    if (offset != 0)
      return offset;
  }
  return std::nullopt;
}

void fat_sector_records::derive_cluster_bytes() {
  cluster_bytes_ = 0;
  cluster_bytes_from_volume_ = false;
  if (folders_by_cluster_.size() >= 2) {
    const fat_folderinfo2& a = *folders_by_cluster_.begin()->second;
    const fat_folderinfo2& b = *std::next(folders_by_cluster_.begin())->second;
    const uint64_t bytes =
        a.source_offset > b.source_offset ? a.source_offset - b.source_offset : b.source_offset - a.source_offset;
    cluster_bytes_ = round_up_pow2_units(bytes / (b.dot_cluster - a.dot_cluster), volume_.sector_bytes());
  }
  if (cluster_bytes_ == 0) {
    cluster_bytes_ = volume_.cluster_bytes();
    cluster_bytes_from_volume_ = true;
  }
  reference_ = folders_by_cluster_.begin()->second;
}

const fat_sector_records::subfolder_entry* fat_sector_records::find_subfolder_entry(uint64_t parent,
                                                                                    uint64_t child) const {
  if (auto in = subfolder_entries_.find(parent); in != subfolder_entries_.end()) {
    if (auto it = in->second.find(child); it != in->second.end())
      return &it->second;
  }
  auto it = loose_subfolder_entries_.find(child);
  return it == loose_subfolder_entries_.end() ? nullptr : &it->second;
}

fat_sector_records::subfolder_entry* fat_sector_records::find_subfolder_entry_by_name(uint64_t parent,
                                                                                      const std::u16string& name,
                                                                                      uint64_t* child) {
  auto match = [&](std::map<uint64_t, subfolder_entry>& entries) -> subfolder_entry* {
    for (auto& [cluster, entry] : entries) {
      if (entry.name && vq::text::equals_ignore_case(*entry.name, name)) {
        *child = cluster;
        return &entry;
      }
    }
    return nullptr;
  };
  subfolder_entry* found = nullptr;
  if (auto in = subfolder_entries_.find(parent); in != subfolder_entries_.end())
    found = match(in->second);
  return found ? found : match(loose_subfolder_entries_);
}

std::u16string fat_sector_records::read_recycle_info(uint64_t cluster, uint64_t size) const {
  std::optional<uint64_t> offset = cluster_offset(cluster);
  return offset ? read_deep_recycle_info(volume_, *offset, size) : std::u16string();
}

// "$R" files and folders of the folder get their former names; a "$R"
// folder known only by a subfolder entry gets the name in that entry, and
// its former path waits in recycled_paths for the folder.
void fat_sector_records::name_recycled_subfolders(fat_folderinfo2& folder) {
  recycle_info_reader read_info = [this](const tagFileInfo& info) {
    return info.runs.empty() ? std::u16string() : read_recycle_info(info.runs[0].start, info.size);
  };
  restore_deep_recycle_names(volume_, folder, read_info);
  for (auto& [name, info] : folder.files) {
    if (!name || name->size() <= 2 || name->find(u"$I") == std::u16string::npos)
      continue;
    uint64_t child = 0;
    subfolder_entry* entry =
        find_subfolder_entry_by_name(folder.dot_cluster, recycle_partner_name(*name, u'R'), &child);
    if (!entry)
      continue;
    std::u16string path = read_info(*info);
    if (path.empty())
      continue;
    entry->name = std::make_shared<std::u16string>(path.substr(path.rfind(u'\\') + 1));
    recycled_paths_[child] = std::make_shared<std::u16string>(path);
  }
}

void fat_sector_records::link_folders() {
  roots_.clear();
  for (auto& [cluster, x] : folders_by_cluster_) {
    if (const subfolder_entry* entry = find_subfolder_entry(x->dotdot_cluster, x->dot_cluster)) {
      if (entry->name)
        x->name = entry->name;
      if (entry->attributes)
        x->fat_attributes = entry->attributes;
      if (auto path = recycled_paths_.find(x->dot_cluster); path != recycled_paths_.end())
        volume_.register_item(x->identity(), path->second);
    }
  }
  // Each folder's ".." names its parent. Folders whose ".." lead round in a
  // circle would each become their own ancestor: of every such circle the
  // link made last (the highest cluster's) is left out, and that folder
  // heads a tree of its own.
  std::vector<fat_folderinfo2*> order;
  for (auto& [cluster, x] : folders_by_cluster_)
    order.push_back(x.get());
  auto parent_of = [this](fat_folderinfo2* x) {
    auto parent = folders_by_cluster_.find(x->dotdot_cluster);
    return parent == folders_by_cluster_.end() ? nullptr : parent->second.get();
  };
  const std::unordered_set<fat_folderinfo2*> cuts = links_closing_cycles(order, parent_of);
  for (auto& [cluster, x] : folders_by_cluster_) {
    auto parent = folders_by_cluster_.find(x->dotdot_cluster);
    const bool cut = cuts.count(x.get()) != 0;
    if (cut)
      log_cut_walk(u"fat_sector_records", walk_end::cycle, x->name ? *x->name : u"");
    if (cut || parent == folders_by_cluster_.end()) {
      roots_.emplace(cluster, x);
      continue;
    }
    x->parent = parent->second;
    parent->second->folders.emplace(x->name, x);
  }
}

void fat_sector_records::finish() {
  if (finished_)
    return;
  finished_ = true;
  pending_.reset();
  current_.reset();
  // Without a "." entry nothing ties the sectors together: none of it is
  // reported.
  if (folders_by_cluster_.empty())
    return;
  derive_cluster_bytes();
  for (auto& [cluster, folder] : folders_by_cluster_)
    name_recycled_subfolders(*folder);
  for (auto& [offset, folder] : lost_folders_)
    name_recycled_subfolders(*folder);
  link_folders();
  publish();
  recycled_paths_.clear();
}

void fat_sector_records::publish() {
  folder_visits visited;
  for (auto& [cluster, root] : roots_) {
    const int status = is_recycle_bin(*root) ? directory_status_complete : directory_status_path_lost;
    publish_folder_recursive(root, &status, &visited);
  }
  const int lost = directory_status_path_lost;
  for (auto& [offset, folder] : lost_folders_) {
    if (!folder->files.empty() || !folder->folders.empty())
      publish_folder_recursive(folder, &lost, &visited);
  }
  for (auto& [name, file] : orphan_files_)
    report_file(data_insert_file, file, &lost, nullptr);
}

bool fat_sector_records::recover_file(tagFileInfo& item, int destination, int* error) {
  auto place = [this](uint64_t cluster) { return cluster_offset(cluster); };
  return recover_placed_item(volume_, item, cluster_bytes_, place, destination, error);
}

void fat_sector_records::extents_json(const tagFileInfo& item, std::string* out) {
  auto place = [this](uint64_t cluster) { return cluster_offset(cluster); };
  placed_item_extents(volume_, item, cluster_bytes_, place, out);
}

std::unique_ptr<deep_collector> make_fat_sector_collector(recover_impl& volume) {
  return std::make_unique<fat_sector_records>(volume);
}

}  // namespace kr
