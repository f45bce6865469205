#include "engine/exfat/exfat_sector_records.h"

#include <deque>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/parent_walk.h"
#include "engine/core/recover_impl.h"
#include "engine/deep/deep_item_data.h"
#include "engine/deep/deep_recycle.h"
#include "engine/exfat/entry_set.h"
#include "engine/kr_api.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace kr {

namespace {

// Folders the system makes again and again with the same first cluster: a
// later set of one of these names keeps the earlier one.
bool is_system_recovery_name(const name_ptr& name) {
  if (!name)
    return false;
  for (std::u16string_view known :
       {u"EDP", u"ClientRecoveryPasswordRotation", u"AadRecoveryPasswordDelete", u"Recovery"}) {
    if (vq::text::equals_ignore_case(*name, known))
      return true;
  }
  return false;
}

bool is_recycle_bin(const tagExFatFolderInfoEx& folder) {
  return (folder.finfo.attributes & 0x06) == 0x06 && folder.name &&
         vq::text::equals_ignore_case(*folder.name, u"$RECYCLE.BIN");
}

// Whether `folder` is `ancestor` or lies below it. A chain cut short counts
// as lying below: moving `ancestor` there could close a cycle.
bool lies_below(const std::shared_ptr<tagFolderInfo>& folder, const tagFolderInfo* ancestor) {
  auto other = [ancestor](const std::shared_ptr<tagFolderInfo>& f) { return f.get() != ancestor; };
  return walk_up(folder, folder_parent, other).end != walk_end::top;
}

}  // namespace

exfat_sector_records::exfat_sector_records(recover_impl& volume) : volume_(volume) {}

bool exfat_sector_records::stopped() const { return volume_.scan_cancelled(); }

bool exfat_sector_records::take_sector(const deep_sector& sector) {
  const uint32_t ss = sector.sector_bytes;
  if (!sector.bytes.data() || ss == 0 || sector.bytes.size() < ss)
    return false;
  auto folder = new_record<tagExFatFolderInfoEx>();
  if (!folder)
    return true;
  folder->name = std::make_shared<std::u16string>(vq::text::wformat(u"Dir%I64x", sector.offset / ss));
  folder->status = directory_status_path_lost;
  lost_folders_[sector.offset] = folder;
  // A set left open by the previous sector goes on only in the next one.
  if (sector.offset != next_offset_)
    pending_.reset();
  next_offset_ = sector.offset + ss;
  // The sector size stands in for the unknown cluster size: runs count sectors.
  entry_set_geometry geometry;
  geometry.cluster_bytes = ss;
  std::deque<entry_ptr> directories;
  entry_block_target target{folder, &pending_, &directories, nullptr, nullptr, false, kOriginExfatCollector};
  parse_entry_block(sector.bytes.first(ss), geometry, target);
  for (entry_ptr& directory : directories)
    add_folder_entry(directory);
  return true;
}

void exfat_sector_records::add_folder_entry(const entry_ptr& record) {
  if (!record)
    return;
  if (record->runs.empty()) {
    entries_without_runs_.push_back(record);
    return;
  }
  auto [it, added] = folder_entries_.emplace(record->runs.front().start, record);
  if (!added && !is_system_recovery_name(record->name))
    it->second = record;
}

std::optional<uint64_t> exfat_sector_records::cluster_offset(uint64_t cluster) const {
  if (sectors_per_cluster_ == 0 || cluster < 2)
    return std::nullopt;
  uint64_t sector = 0, bytes = 0, offset = 0;
  if (mul_overflows(cluster - 2, sectors_per_cluster_, &sector) || add_overflows(sector, heap_offset_, &sector) ||
      mul_overflows(sector, volume_.sector_bytes(), &bytes) || add_overflows(bytes, volume_.start(), &offset))
    return std::nullopt;
  return offset;
}

void exfat_sector_records::finish() {
  if (finished_)
    return;
  finished_ = true;
  pending_.reset();
  if (lost_folders_.empty() || !estimate_geometry())
    return;
  link_folders();
  merge_folders_of_one_cluster();
  publish();
}

// Each lost folder at a directory entry's cluster becomes that folder, below
// the lost folder that holds the entry. Entries that lead round in a circle
// would make each folder its own ancestor: of every such circle the link
// made last (the highest cluster's) is left out.
void exfat_sector_records::link_folders() {
  struct link {
    folder_ptr folder;
    const tagExFatFileInfoEx* entry;
  };
  std::vector<link> links;
  std::vector<tagFolderInfo*> order;
  std::unordered_map<tagFolderInfo*, tagFolderInfo*> parents;
  for (auto& [cluster, entry] : folder_entries_) {
    std::optional<uint64_t> offset = cluster_offset(cluster);
    auto lost = offset ? lost_folders_.find(*offset) : lost_folders_.end();
    if (lost == lost_folders_.end())
      continue;
    links.push_back({lost->second, entry.get()});
    order.push_back(lost->second.get());
    parents[lost->second.get()] = entry->parent.lock().get();
  }
  auto parent_of = [&parents](tagFolderInfo* folder) { return parents.find(folder)->second; };
  const std::unordered_set<tagFolderInfo*> cuts = links_closing_cycles(order, parent_of);
  for (const link& l : links) {
    std::shared_ptr<tagFolderInfo> parent = l.entry->parent.lock();
    l.folder->copy_from_entry(*l.entry);
    if (cuts.count(l.folder.get())) {
      log_cut_walk(u"exfat_sector_records", walk_end::cycle, l.folder->name ? *l.folder->name : u"");
      l.folder->parent.reset();
      continue;
    }
    if (parent)
      parent->folders.emplace(l.folder->name, l.folder);
  }
}

// Sectors of one cluster are one folder: everything found in the later ones
// joins the first.
void exfat_sector_records::merge_folders_of_one_cluster() {
  const uint64_t ss = volume_.sector_bytes();
  folder_ptr group;
  std::optional<uint64_t> group_cluster;
  for (auto& [offset, folder] : lost_folders_) {
    std::optional<uint64_t> cluster;
    const uint64_t sector = offset >= volume_.start() && ss ? (offset - volume_.start()) / ss : 0;
    if (sector >= heap_offset_)
      cluster = (sector - heap_offset_) / sectors_per_cluster_;
    if (group && cluster && cluster == group_cluster) {
      for (auto& [name, file] : folder->files) {
        file->parent = group;
        group->files.emplace(name, file);
      }
      for (auto& [name, child] : folder->folders) {
        if (lies_below(group, child.get()))
          continue;
        child->parent = group;
        group->folders.emplace(name, child);
      }
      continue;
    }
    if (group)
      restore_recycle_names(*group);
    group = folder;
    group_cluster = cluster;
    group_leaders_.push_back(folder);
  }
  if (group)
    restore_recycle_names(*group);
}

void exfat_sector_records::restore_recycle_names(tagExFatFolderInfoEx& group) {
  restore_deep_recycle_names(volume_, group, [this](const tagFileInfo& info) {
    std::optional<uint64_t> offset = info.runs.empty() ? std::nullopt : cluster_offset(info.runs[0].start);
    return offset ? read_deep_recycle_info(volume_, *offset, info.size) : std::u16string();
  });
}

// Folders not linked under another, each with what lies below it; then any
// folder that a refused link left out of every tree. A hidden, system
// "$RECYCLE.BIN" keeps its own status wherever it was linked: it and what it
// holds are reported last, after the folder that holds it.
void exfat_sector_records::publish() {
  folder_visits visited;
  std::vector<folder_ptr> bins;
  for (const folder_ptr& folder : group_leaders_) {
    if (is_recycle_bin(*folder)) {
      bins.push_back(folder);
      visited.insert(folder.get());
    }
  }
  const int lost = directory_status_path_lost;
  for (const folder_ptr& folder : group_leaders_) {
    if (folder->parent.expired())
      publish_folder_recursive(folder, &lost, &visited);
  }
  for (const folder_ptr& folder : group_leaders_) {
    if (!visited.count(folder.get()))
      publish_folder_recursive(folder, &lost, &visited);
  }
  const int bin = directory_status_complete;
  for (const folder_ptr& folder : bins) {
    visited.erase(folder.get());
    publish_folder_recursive(folder, &bin, &visited);
  }
}

bool exfat_sector_records::recover_file(tagFileInfo& item, int destination, int* error) {
  auto place = [this](uint64_t cluster) { return cluster_offset(cluster); };
  const auto* set = dynamic_cast<const tagExFatFileInfoEx*>(&item);
  return recover_placed_item(volume_, item, volume_.sector_bytes(), place, destination, error,
                             set ? set->valid_size : item.size);
}

void exfat_sector_records::extents_json(const tagFileInfo& item, std::string* out) {
  auto place = [this](uint64_t cluster) { return cluster_offset(cluster); };
  placed_item_extents(volume_, item, volume_.sector_bytes(), place, out);
}

std::unique_ptr<deep_collector> make_exfat_sector_collector(recover_impl& volume) {
  return std::make_unique<exfat_sector_records>(volume);
}

}  // namespace kr
