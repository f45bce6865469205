// The NTFS result records: the engine's common file and folder records with
// the NTFS part (attribute word, times, parent and own record numbers, and how
// the unnamed data stream is stored). Built on the scanning thread; read by
// the host's queries afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/records.h"

namespace kr {

struct tagNtfsBaseInfo {
  uint32_t attributes = 0;       // $STANDARD_INFORMATION attribute word
  uint16_t data_flags = 0;       // flags of the unnamed $DATA: compressed, encrypted, sparse
  uint8_t compression_unit = 0;  // log2 of clusters per compression unit
  // Rebuilt from the journal: the record the item's index entry named (own,
  // with this sequence number) may belong to another item by now.
  bool from_journal = false;
  uint16_t sequence = 0;
  uint64_t creation = 0;  // FILETIMEs, 0 when unknown
  uint64_t modification = 0;
  uint64_t access = 0;
  uint64_t parent_record = 0;  // record number of the folder the name is in
  uint64_t own = 0;            // record number of the base record
};

class tagNtfsFileInfoEx : public tagFileInfo, public tagNtfsBaseInfo {
 public:
  uint32_t attributes() const override { return tagNtfsBaseInfo::attributes; }
  // Out-arguments in the order creation, access, modification.
  void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const override;
  std::shared_ptr<tagFileInfo> clone() const override;
  tagNtfsBaseInfo& ntfs() { return *this; }
  const tagNtfsBaseInfo& ntfs() const { return *this; }
};

class tagNtfsFolderInfoEx : public tagFolderInfo, public tagNtfsBaseInfo {
 public:
  uint32_t attributes() const override { return tagNtfsBaseInfo::attributes; }
  void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const override;
  tagNtfsBaseInfo& ntfs() { return *this; }
  const tagNtfsBaseInfo& ntfs() const { return *this; }
};

// The root of a scan's tree. It also keeps alive the items reported outside
// the tree (lost files and folders), so that holding the root is enough to
// keep every reported record valid.
class ntfs_root_folder : public tagNtfsFolderInfoEx {
 public:
  void keep(std::shared_ptr<void> item) { kept_.push_back(std::move(item)); }

 private:
  std::vector<std::shared_ptr<void>> kept_;
};

// A copy under another name (the given one, or the same name object when
// none is given); runs and the NTFS part are copied.
std::shared_ptr<tagNtfsFileInfoEx> clone_file_with_name(const tagNtfsFileInfoEx& file, name_ptr name);
// A copy of the folder without its children.
std::shared_ptr<tagNtfsFolderInfoEx> clone_folder_with_name(const tagNtfsFolderInfoEx& folder, const name_ptr& name);

// The NTFS part of a record made by this scanner; null for other records.
const tagNtfsBaseInfo* ntfs_part(const tagFileInfo* item);
const tagNtfsBaseInfo* ntfs_part(const tagFolderInfo* folder);

}  // namespace kr
