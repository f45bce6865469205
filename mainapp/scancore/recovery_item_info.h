// One place the home page offers for a scan: a volume, a lost partition or
// unallocated region, or a quick item (recycle bin, desktop, folder). The
// disk model (merrow_manager.h) makes them; the windows read them. Plain
// data: one thread at a time (the model hands out shared pointers and never
// changes an item after it was listed).
#pragma once

#include <cstdint>
#include <map>
#include <string>

enum RecoveryItemKind : int {
  kRecoveryItemRecycleBin = 0,
  kRecoveryItemBitLockerLocked = 1,
  kRecoveryItemDesktop = 2,
  kRecoveryItemFolder = 3,
  kRecoveryItemVolume = 4,
  kRecoveryItemBootVolume = 5,
  kRecoveryItemLostRegion = 6,
};

class RecoveryItemInfo {
 public:
  virtual ~RecoveryItemInfo() = default;

  int GetKind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }
  const std::u16string& GetId() const { return id_; }
  void SetId(std::u16string id) { id_ = std::move(id); }
  const std::u16string& GetKey() const { return key_; }
  void SetKey(std::u16string key) { key_ = std::move(key); }
  const std::u16string& GetVolumeId() const { return volume_id_; }
  void SetVolumeId(std::u16string id) { volume_id_ = std::move(id); }
  const std::u16string& GetVolumePath() const { return volume_path_; }
  void SetVolumePath(std::u16string path) { volume_path_ = std::move(path); }
  const std::u16string& GetDiskId() const { return disk_id_; }
  void SetDiskId(std::u16string id) { disk_id_ = std::move(id); }
  const std::u16string& GetName() const { return name_; }
  void SetName(std::u16string name) { name_ = std::move(name); }
  const std::u16string& GetDriveLetter() const { return drive_letter_; }
  const std::u16string& GetLabel() const { return label_; }
  int64_t GetTotalSize() const { return total_size_; }
  void SetTotalSize(int64_t size) { total_size_ = size; }
  int64_t GetUsedSize() const { return used_size_; }
  void SetUsedSize(int64_t size) { used_size_ = size; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool IsLocal() const { return local_; }
  void SetLocal(bool local) { local_ = local; }

  // The sizes as the windows show them ("1.50 GB").
  std::u16string GetTotalSizeText() const;
  std::u16string GetUsedSizeText() const;

  // The item's byte offset on the disk `disk_id`; 0 (or "") when it has
  // none there.
  int64_t GetDiskOffset(const std::u16string& disk_id) const;
  std::u16string GetDiskOffsetText(const std::u16string& disk_id) const;
  void AddDiskOffset(const std::u16string& disk_id, int64_t offset) { disk_offsets_[disk_id] = offset; }
  const std::map<std::u16string, int64_t>& GetDiskOffsets() const { return disk_offsets_; }

  // Stores both and names the item "<letter>:<label>".
  void SetDriveLetterAndLabel(std::u16string letter, std::u16string label);

 private:
  int kind_ = kRecoveryItemVolume;
  std::u16string id_;
  std::u16string key_;
  std::u16string volume_id_;
  std::u16string volume_path_;
  std::u16string disk_id_;
  std::u16string name_;
  std::u16string drive_letter_;
  std::u16string label_;
  int64_t total_size_ = 0;
  int64_t used_size_ = 0;
  uint32_t flags_ = 0;
  bool local_ = true;
  std::map<std::u16string, int64_t> disk_offsets_;
};

// Where a lettered volume lies on a disk.
struct VolumeDiskInfo {
  int32_t device_number = -1;  // N of "\\.\PhysicalDriveN"
  int64_t start = 0;           // bytes
  int64_t end = 0;             // start + the volume's size
};
