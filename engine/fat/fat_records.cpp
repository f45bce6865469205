#include "engine/fat/fat_records.h"

#include <new>

#include "engine/core/fat_helpers.h"
#include "engine/core/fs_factory.h"

namespace kr {

void tagFatBaseInfo::copy_entry_fields(const fat_dir_entry& entry) {
  fat_attributes = entry.attributes;
  create_hundredths = entry.create_hundredths;
  create_time = entry.create_time.get();
  create_date = entry.create_date.get();
  access_date = entry.access_date.get();
  write_time = entry.write_time.get();
  write_date = entry.write_date.get();
}

void tagFatBaseInfo::fat_times(char16_t* creation, char16_t* last_access, char16_t* last_write) const {
  fat_time_text(creation, create_date, create_time, create_hundredths);
  fat_time_text(last_access, access_date, 0, 0);
  fat_time_text(last_write, write_date, write_time, 0);
}

std::shared_ptr<tagFileInfo> tagFatFileInfoEx::clone() const {
  auto copy = std::make_shared<tagFatFileInfoEx>();
  copy_common_to(*copy);
  static_cast<tagFatBaseInfo&>(*copy) = *this;
  return copy;
}

std::shared_ptr<tagFolderInfo> make_fat_path_folder() {
  auto folder = std::shared_ptr<tagFatFolderInfoEx>(new (std::nothrow) tagFatFolderInfoEx());
  if (folder)
    folder->fat_attributes = kFatAttrDirectory;
  return folder;
}

}  // namespace kr
