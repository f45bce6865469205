#include "engine/ntfs/file_node_info.h"

namespace kr::ntfs {

file_node_info::file_node_info(bool whole_volume)
    : whole_volume_(whole_volume), manager_(std::make_unique<attribute_list_mgr>()) {}

file_node_info::~file_node_info() = default;

bool file_node_info::is_skipped_record(uint64_t n) const {
  if (n < kFirstUserRecord)
    return n != kRootRecord;
  return n <= UINT32_MAX && skipped_.count(static_cast<uint32_t>(n));
}

void file_node_info::register_folder(const folder_ptr& folder) {
  if (folder)
    folders_.emplace(folder->ntfs().own, folder);
}

std::vector<file_node_info::folder_ptr> file_node_info::folder_instances(uint64_t record) const {
  std::vector<folder_ptr> out;
  auto [first, last] = folders_.equal_range(record);
  for (auto it = first; it != last; ++it)
    out.push_back(it->second);
  return out;
}

file_node_info::file_ptr file_node_info::find_file_in_folder(uint64_t folder, uint64_t file) const {
  auto [first, last] = folders_.equal_range(folder);
  for (auto it = first; it != last; ++it) {
    for (auto& entry : it->second->files) {
      auto* candidate = dynamic_cast<tagNtfsFileInfoEx*>(entry.second.get());
      if (candidate && candidate->ntfs().own == file)
        return std::static_pointer_cast<tagNtfsFileInfoEx>(entry.second);
    }
  }
  return nullptr;
}

void file_node_info::report_if_parented(const std::shared_ptr<tagFileInfo>& file) {
  if (file && file->parent.lock())
    report_file(data_insert_file, file, nullptr, nullptr);
}

void file_node_info::register_and_report_folder(const folder_ptr& folder) {
  if (!folder || !folder->parent.lock() || !is_whitelisted(folder->ntfs().parent_record))
    return;
  if (!white_list_.empty())
    white_list_.insert(folder->ntfs().own);
  register_folder(folder);
  report_folder(data_insert_folder, folder, nullptr, nullptr);
}

void file_node_info::publish_subtree(int status, const std::shared_ptr<tagFolderInfo>& folder) {
  publish_folder_recursive(folder, &status);
}

namespace {

// A child of a deleted folder is reported as deleted.
template <typename Item>
void adopt(Item& item, const std::shared_ptr<tagNtfsFolderInfoEx>& parent) {
  item.parent = parent;
  if (parent->deleted)
    item.deleted = parent->deleted;
}

}  // namespace

void file_node_info::link_file(uint64_t parent, const file_ptr& file, bool first_only) {
  std::vector<folder_ptr> instances = folder_instances(parent);
  if (instances.empty())
    return;
  if (first_only)
    instances.resize(1);
  // Copies are made before the original is linked: each starts from the
  // record as it was found.
  std::vector<file_ptr> items{file};
  for (size_t i = 1; i < instances.size(); ++i)
    items.push_back(clone_file_with_name(*file, nullptr));
  for (size_t i = 0; i < instances.size(); ++i) {
    adopt(*items[i], instances[i]);
    instances[i]->add_file({items[i]->name, items[i]});
  }
}

void file_node_info::link_folder(uint64_t parent, const folder_ptr& folder, bool first_only) {
  std::vector<folder_ptr> instances = folder_instances(parent);
  if (instances.empty())
    return;
  if (first_only)
    instances.resize(1);
  std::vector<folder_ptr> items{folder};
  for (size_t i = 1; i < instances.size(); ++i)
    items.push_back(clone_folder_with_name(*folder, nullptr));
  for (size_t i = 0; i < instances.size(); ++i) {
    adopt(*items[i], instances[i]);
    instances[i]->add_folder({items[i]->name, items[i]});
  }
  for (auto& item : items) {
    if (!white_list_.empty())
      white_list_.insert(item->ntfs().own);
    register_folder(item);
  }
}

void file_node_info::add_file(uint64_t p, file_ptr file) {
  if (!file)
    return;
  uint64_t n = file->ntfs().own;
  if (n < kFirstUserRecord || is_system_record(p) || (n < kReservedRecordLimit && is_skipped_record(n)) ||
      (p != kRootRecord && p < kReservedRecordLimit && is_skipped_record(p)))
    return;
  if (!is_whitelisted(p) || !has_folder(p)) {
    parked_files_[p].push_back(std::move(file));
    return;
  }
  link_file(p, file, false);
}

void file_node_info::add_folder(uint64_t p, folder_ptr folder) {
  if (!folder)
    return;
  uint64_t n = folder->ntfs().own;
  if (n < kFirstUserRecord)
    return;
  if (is_system_record(p)) {
    if (n <= UINT32_MAX)
      skipped_.insert(static_cast<uint32_t>(n));
    return;
  }
  if (n < kReservedRecordLimit && is_skipped_record(n))
    return;
  if (p != kRootRecord && p < kReservedRecordLimit && is_skipped_record(p)) {
    if (n <= UINT32_MAX)
      skipped_.insert(static_cast<uint32_t>(n));
    return;
  }
  if (folder->name && *folder->name == u".")
    return;
  if (!white_list_.empty()) {
    if (!white_list_.count(p)) {
      parked_folders_[p].push_back(std::move(folder));
      return;
    }
    white_list_.insert(n);
  }
  if (!has_folder(p)) {
    parked_folders_[p].push_back(std::move(folder));
    return;
  }
  link_folder(p, folder, false);
}

void file_node_info::resolve_folder_passes(bool first_only) {
  if (folders_.empty())
    return;
  // Each pass may link folders that later entries hang from; the bound keeps
  // the resolution finite whatever the parked structure.
  uint64_t n = parked_folders_.size();
  uint64_t max_passes = n * (n + 1) / 2;
  for (uint64_t pass = 0; pass < max_passes && !parked_folders_.empty(); ++pass) {
    bool removed = false;
    for (auto it = parked_folders_.begin(); it != parked_folders_.end();) {
      uint64_t parent = it->first;
      if (!is_whitelisted(parent) || !has_folder(parent)) {
        ++it;
        continue;
      }
      std::vector<folder_ptr> children = std::move(it->second);
      it = parked_folders_.erase(it);
      removed = true;
      for (auto& child : children)
        link_folder(parent, child, first_only);
    }
    if (!removed)
      break;
  }
}

void file_node_info::resolve_files(bool report_lost) {
  for (auto it = parked_files_.begin(); it != parked_files_.end();) {
    uint64_t parent = it->first;
    if (!is_whitelisted(parent)) {
      if (report_lost) {
        it = parked_files_.erase(it);
        continue;
      }
      ++it;
      continue;
    }
    if (has_folder(parent)) {
      std::vector<file_ptr> files = std::move(it->second);
      it = parked_files_.erase(it);
      for (auto& file : files)
        link_file(parent, file, report_lost && first_parent_only());
      continue;
    }
    if (report_lost && whole_volume_) {
      for (auto& file : it->second) {
        int status = file->ntfs().parent_record == kRootRecord ? directory_status_complete : directory_status_path_lost;
        report_file(data_insert_file, file, &status, nullptr);
        if (keeper_)
          keeper_->keep(file);
      }
    }
    ++it;
  }
}

void file_node_info::resolve_pending() {
  if (!manager_->empty())
    manager_->finish(*this);
  resolve_folder_passes(false);
  resolve_files(false);
}

void file_node_info::resolve_parked_entry(uint64_t parent, std::vector<folder_ptr>& children) {
  if (has_folder(parent)) {
    std::vector<folder_ptr> instances = folder_instances(parent);
    for (auto& child : children) {
      child->status = instances.front()->status;
      link_folder(parent, child, first_parent_only());
    }
    return;
  }
  for (auto& child : children) {
    // A folder whose parent never appeared: its whole subtree is reported
    // with the path marked lost.
    register_folder(child);
    int status = child->status ? child->status : directory_status_path_lost;
    child->status = status;
    publish_folder_recursive(child, &status);
    if (keeper_)
      keeper_->keep(child);
  }
}

void file_node_info::resolve_lost_folders() {
  auto entries = std::move(parked_folders_);
  parked_folders_.clear();
  // An entry whose parent still waits in another entry goes after that one,
  // so a chain of parked folders is linked from the top whatever order its
  // record numbers have; only a cycle is left to the plain order.
  std::multiset<uint64_t> waiting;
  for (auto& [parent, children] : entries)
    for (auto& child : children)
      waiting.insert(child->ntfs().own);
  for (bool progress = true; progress && !entries.empty();) {
    progress = false;
    for (auto it = entries.begin(); it != entries.end();) {
      if (!has_folder(it->first) && waiting.count(it->first)) {
        ++it;
        continue;
      }
      for (auto& child : it->second)
        waiting.erase(waiting.find(child->ntfs().own));
      resolve_parked_entry(it->first, it->second);
      it = entries.erase(it);
      progress = true;
    }
  }
  for (auto& [parent, children] : entries)
    resolve_parked_entry(parent, children);
}

void file_node_info::finish(std::shared_ptr<tagFolderInfo>* root_out) {
  if (!manager_->empty())
    manager_->finish(*this);
  before_finish();
  resolve_folder_passes(first_parent_only());
  if (whole_volume_)
    resolve_lost_folders();
  resolve_files(true);
  after_finish();
  parked_folders_.clear();
  if (root_out) {
    auto it = folders_.find(root_);
    *root_out = it == folders_.end() ? nullptr : it->second;
  }
}

}  // namespace kr::ntfs
