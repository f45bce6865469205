// The result records of FAT16/FAT32 volumes: a file or folder found in a
// directory, carrying the fields of its directory entry. Created and linked
// into the tree on the scanning thread (see records.h for ownership).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/records.h"
#include "engine/fat/fat_raw.h"

namespace kr {

// The directory-entry part shared by FAT files and folders; zero until copied.
struct tagFatBaseInfo {
  uint8_t fat_attributes = 0;
  uint8_t create_hundredths = 0;
  uint16_t create_time = 0;
  uint16_t create_date = 0;
  uint16_t access_date = 0;
  uint16_t write_time = 0;
  uint16_t write_date = 0;

  void copy_entry_fields(const fat_dir_entry& entry);
  // Creation and modification as date and time; access as the date alone,
  // untouched when 0.
  void fat_times(char16_t* creation, char16_t* last_access, char16_t* last_write) const;
};

class tagFatFileInfoEx : public tagFileInfo, public tagFatBaseInfo {
 public:
  uint32_t attributes() const override { return fat_attributes; }
  void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const override {
    fat_times(creation, last_access, last_write);
  }
  std::shared_ptr<tagFileInfo> clone() const override;
};

class tagFatFolderInfoEx : public tagFolderInfo, public tagFatBaseInfo {
 public:
  uint32_t attributes() const override { return fat_attributes; }
  void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const override {
    fat_times(creation, last_access, last_write);
  }

  uint32_t first_cluster = 0;  // 0: no cluster (the FAT16 root region)
};

}  // namespace kr
