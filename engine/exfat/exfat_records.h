// The exFAT result records: one file entry set (tagExFatFileInfoEx) and one
// directory (tagExFatFolderInfoEx), both carrying the file entry's attribute
// word and time stamps. Built and linked on the scanning thread; afterwards
// they belong to the volume's folder tree (records.h says who may read them).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/records.h"
#include "engine/exfat/exfat_raw.h"

namespace kr {

// What the file entry of a set says about the item.
struct exfat_finfo {
  uint32_t attributes = 0;   // FileAttributes in the low half; 0x10 a directory
  uint32_t create_time = 0;  // date word in the high half, time word in the low half
  uint32_t modify_time = 0;
  uint32_t access_time = 0;
  uint8_t create_10ms = 0;  // hundredths added to the creation time

  void set_from(const exfat::file_entry& entry);
  bool is_directory() const { return attributes & exfat::kAttributeDirectory; }
  // Creation, last-access and last-write texts; a zero date leaves a text as it was.
  void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const;
};

class tagExFatFileInfoEx : public tagFileInfo {
 public:
  uint32_t attributes() const override { return finfo.attributes; }
  void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const override {
    finfo.times(creation, last_access, last_write);
  }
  std::shared_ptr<tagFileInfo> clone() const override;

  exfat_finfo finfo;
  // Bytes of `size` that hold data on disk; the rest reads as zeros (space
  // allocated ahead of writing).
  uint64_t valid_size = 0;
  // The stream extension says the clusters are chained in the FAT (else
  // they are contiguous and the FAT says nothing about them).
  bool fat_chain = false;
};

class tagExFatFolderInfoEx : public tagFolderInfo {
 public:
  uint32_t attributes() const override { return finfo.attributes; }
  void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const override {
    finfo.times(creation, last_access, last_write);
  }

  // Takes over the entry's name (the same string object), its file entry
  // values, parent link and deleted flag, and its first cluster.
  void copy_from_entry(const tagExFatFileInfoEx& entry);
  // Whether an ancestor (not this folder) starts at `cluster`; false for 0.
  bool has_ancestor_cluster(uint64_t cluster) const;

  exfat_finfo finfo;
  uint64_t first_cluster = 0;  // 0 when unknown
};

}  // namespace kr
