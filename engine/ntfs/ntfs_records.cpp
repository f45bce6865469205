#include "engine/ntfs/ntfs_records.h"

#include "engine/core/fat_helpers.h"
#include "engine/core/fs_factory.h"

namespace kr {

namespace {

void fill_times(const tagNtfsBaseInfo& n, char16_t* creation, char16_t* last_access, char16_t* last_write) {
  if (creation && n.creation)
    filetime_text(creation, n.creation);
  if (last_access && n.access)
    filetime_text(last_access, n.access);
  if (last_write && n.modification)
    filetime_text(last_write, n.modification);
}

}  // namespace

void tagNtfsFileInfoEx::times(char16_t* creation, char16_t* last_access, char16_t* last_write) const {
  fill_times(*this, creation, last_access, last_write);
}

void tagNtfsFolderInfoEx::times(char16_t* creation, char16_t* last_access, char16_t* last_write) const {
  fill_times(*this, creation, last_access, last_write);
}

std::shared_ptr<tagFileInfo> tagNtfsFileInfoEx::clone() const { return clone_file_with_name(*this, nullptr); }

std::shared_ptr<tagNtfsFileInfoEx> clone_file_with_name(const tagNtfsFileInfoEx& file, name_ptr name) {
  auto copy = std::make_shared<tagNtfsFileInfoEx>();
  file.copy_common_to(*copy);
  if (name)
    copy->name = std::move(name);
  copy->ntfs() = file.ntfs();
  return copy;
}

std::shared_ptr<tagNtfsFolderInfoEx> clone_folder_with_name(const tagNtfsFolderInfoEx& folder, const name_ptr& name) {
  auto copy = std::make_shared<tagNtfsFolderInfoEx>();
  copy->parent = folder.parent;
  copy->name = name ? name : folder.name;
  copy->deleted = folder.deleted;
  copy->status = folder.status;
  copy->ntfs() = folder.ntfs();
  return copy;
}

const tagNtfsBaseInfo* ntfs_part(const tagFileInfo* item) {
  auto* f = dynamic_cast<const tagNtfsFileInfoEx*>(item);
  return f ? &f->ntfs() : nullptr;
}

const tagNtfsBaseInfo* ntfs_part(const tagFolderInfo* folder) {
  auto* f = dynamic_cast<const tagNtfsFolderInfoEx*>(folder);
  return f ? &f->ntfs() : nullptr;
}

std::shared_ptr<tagFolderInfo> make_ntfs_path_folder() {
  auto folder = std::make_shared<tagNtfsFolderInfoEx>();
  folder->ntfs().attributes = 0x10000000;  // the directory bit of $FILE_NAME flags
  return folder;
}

}  // namespace kr
