#include "engine/exfat/exfat_records.h"

#include "engine/core/fat_helpers.h"
#include "engine/core/fs_factory.h"
#include "engine/core/parent_walk.h"

namespace kr {

void exfat_finfo::set_from(const exfat::file_entry& entry) {
  attributes = entry.attributes.get();
  create_time = entry.create_time.get();
  modify_time = entry.modify_time.get();
  access_time = entry.access_time.get();
  create_10ms = entry.create_10ms;
}

void exfat_finfo::times(char16_t* creation, char16_t* last_access, char16_t* last_write) const {
  auto text = [](char16_t* out, uint32_t stamp, uint8_t hundredths) {
    if (out)
      fat_time_text(out, static_cast<uint16_t>(stamp >> 16), static_cast<uint16_t>(stamp), hundredths);
  };
  text(creation, create_time, create_10ms);
  text(last_access, access_time, 0);
  text(last_write, modify_time, 0);
}

std::shared_ptr<tagFileInfo> tagExFatFileInfoEx::clone() const {
  auto copy = std::make_shared<tagExFatFileInfoEx>();
  copy_common_to(*copy);
  copy->finfo = finfo;
  copy->valid_size = valid_size;
  copy->fat_chain = fat_chain;
  return copy;
}

void tagExFatFolderInfoEx::copy_from_entry(const tagExFatFileInfoEx& entry) {
  name = entry.name;
  finfo = entry.finfo;
  parent = entry.parent;
  deleted = entry.deleted;
  if (!entry.runs.empty())
    first_cluster = entry.runs.front().start;
}

bool tagExFatFolderInfoEx::has_ancestor_cluster(uint64_t cluster) const {
  if (cluster == 0)
    return false;
  auto other_cluster = [cluster](const std::shared_ptr<tagFolderInfo>& folder) {
    auto* exfat_folder = dynamic_cast<const tagExFatFolderInfoEx*>(folder.get());
    return !exfat_folder || exfat_folder->first_cluster != cluster;
  };
  // A chain cut short counts as a repeat: the folder is not read.
  return walk_up(parent.lock(), folder_parent, other_cluster).end != walk_end::top;
}

std::shared_ptr<tagFolderInfo> make_exfat_path_folder() {
  auto folder = std::make_shared<tagExFatFolderInfoEx>();
  folder->finfo.attributes = exfat::kAttributeDirectory;
  return folder;
}

}  // namespace kr
