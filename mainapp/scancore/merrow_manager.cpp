#include "mainapp/scancore/merrow_manager.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "common/json_utils.h"
#include "common/log_writer.h"
#include "common/system_utils.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/ui_texts.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/bitlocker_lock.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/disks/disk_monitor.h"
#include "platform/disks/disks_document.h"
#include "platform/disks/volume_table.h"
#include "platform/text/wformat.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace {

constexpr size_t kLogPieceBytes = 2000;
constexpr unsigned kDeviceTypeCdRom = 2, kDeviceTypeDvd = 51;
constexpr int kBusUsb = 7;
constexpr int kExtentFree = 1, kExtentData = 2, kExtentUnusable = 32767;
// The document's file-system numbers of what the engine reads: FAT16,
// FAT32, NTFS, exFAT.
constexpr int kEngineFileSystems[] = {2, 3, 4, 7};

std::u16string fresh_id() { return Utf8ToWide(CreateUniqueId()); }

std::u16string member_text(const Json::Value& object, const char* key) {
  std::u16string text;
  if (object.isObject() && object.isMember(key))
    JsonGetString(object[key], text);
  return text;
}

uint64_t member_u64(const Json::Value& object, const char* key) {
  uint64_t value = 0;
  if (object.isObject() && object.isMember(key))
    JsonGetUInt64(object[key], value);
  return value;
}

int member_int(const Json::Value& object, const char* key) {
  int value = 0;
  if (object.isObject() && object.isMember(key))
    JsonGetInt(object[key], value);
  return value;
}

const Json::Value& member_array(const Json::Value& object, const char* key) {
  static const Json::Value empty(Json::arrayValue);
  return object.isObject() && object[key].isArray() ? object[key] : empty;
}

// A braced GUID that is not all zeros.
bool is_volume_guid(const std::u16string& text) {
  const std::string narrow = WideToUtf8String(text);
  const std::string braced = vq::disks::braced_guid(narrow);
  return braced != vq::disks::kZeroGuid && braced.size() == narrow.size();
}

std::u16string lost_drive_name(size_t number) {
  return vq::text::wformat(GetUiText(u"STRID_LOCAL_RECOVERY_LOST_DRIVE"), static_cast<int>(number));
}

// The document in pieces of at most 2000 bytes, cut between characters.
void log_document(const char* text, size_t length) {
  if (!ProcessLogWriter().WillWrite(kLogTrace))
    return;
  WriteLog(kLogTrace, u"MerrowManager::GetDisksInfo", __LINE__, u"disks info is ");
  size_t at = 0;
  while (at < length) {
    size_t end = std::min(length, at + kLogPieceBytes);
    while (end < length && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      --end;
    WriteLog(kLogTrace, u"MerrowManager::GetDisksInfo", __LINE__, u"%s",
             Utf8ToWide(std::string_view(text + at, end - at)));
    at = end;
  }
}

// Step by step from the document to the lists.
class ListBuilder {
 public:
  explicit ListBuilder(const std::function<bool(const std::u16string&)>& lock_check) : lock_check_(lock_check) {}

  void ReadVolume(const Json::Value& volume);
  void PlaceDisk(const Json::Value& disk);
  DiskModelLists Take() { return std::move(lists_); }

 private:
  void PlaceVolume(std::shared_ptr<RecoveryItemInfo> item, bool usb, int device_number);
  void PlaceRegion(const Json::Value& extent, const std::u16string& disk_id, bool usb);

  const std::function<bool(const std::u16string&)>& lock_check_;
  std::map<std::u16string, std::shared_ptr<RecoveryItemInfo>> by_volume_id_;
  std::set<std::u16string> engine_reads_;  // volume ids
  DiskModelLists lists_;
};

}  // namespace

void ListBuilder::ReadVolume(const Json::Value& volume) {
  auto item = std::make_shared<RecoveryItemInfo>();
  item->SetId(fresh_id());
  // Volumes without a file system are no volumes here: their space comes
  // back as a region with their disk.
  const std::u16string fs_volume_id = member_text(volume, "fsVolumeId");
  if (!is_volume_guid(fs_volume_id))
    return;
  item->SetVolumeId(fs_volume_id);
  item->SetVolumePath(member_text(volume, "guid"));
  if (lock_check_(item->GetVolumePath()))
    item->SetKind(kRecoveryItemBitLockerLocked);
  for (const Json::Value& plex : member_array(volume, "plex")) {
    for (const Json::Value& extent : member_array(plex, "extents"))
      item->AddDiskOffset(member_text(extent, "diskId"), static_cast<int64_t>(member_u64(extent, "offset")));
  }
  std::u16string label = member_text(volume, "fsLabel");
  if (label.empty())
    label = GetUiText(u"STRID_DEFAULT_VOLUME_LABEL");
  std::u16string letter = member_text(volume, "driveLetter");
  if (letter.size() != 1 || letter[0] == u'\0')
    letter.clear();
  item->SetDriveLetterAndLabel(letter, label);
  item->SetFlags(static_cast<uint32_t>(member_u64(volume, "flags")));
  if (item->GetFlags() & 0x2)
    item->SetKind(kRecoveryItemBootVolume);
  const uint64_t size = member_u64(volume, "size");
  const uint64_t available = member_u64(volume, "fsAvailableAllocationUnits");
  const uint64_t unit = member_u64(volume, "fsAllocationUnitSize");
  const uint64_t free_bytes = unit != 0 && available > UINT64_MAX / unit ? UINT64_MAX : available * unit;
  item->SetTotalSize(static_cast<int64_t>(size));
  item->SetUsedSize(static_cast<int64_t>(size > free_bytes ? size - free_bytes : 0));
  const int fs_type = member_int(volume, "fsType");
  if (item->GetKind() != kRecoveryItemBitLockerLocked &&
      std::find(std::begin(kEngineFileSystems), std::end(kEngineFileSystems), fs_type) != std::end(kEngineFileSystems))
    engine_reads_.insert(item->GetVolumeId());
  by_volume_id_[item->GetVolumeId()] = item;
}

void ListBuilder::PlaceDisk(const Json::Value& disk) {
  const unsigned device_type = static_cast<unsigned>(member_u64(disk, "deviceType"));
  if (device_type == kDeviceTypeCdRom || device_type == kDeviceTypeDvd)
    return;
  const bool usb = member_int(disk, "busType") == kBusUsb;
  const std::u16string disk_id = member_text(disk, "id");
  // The number comes from the device the disk names, never from its place
  // in the list.
  const int device_number = GetStorageDeviceNumber(member_text(disk, "name"));
  lists_.disk_map[disk_id] = device_number;
  for (const Json::Value& extent : member_array(disk, "extents")) {
    const int type = member_int(extent, "type");
    if (type != kExtentFree && type != kExtentData && type != kExtentUnusable)
      continue;
    const auto volume = by_volume_id_.find(member_text(extent, "volumeId"));
    if (volume != by_volume_id_.end()) {
      volume->second->SetDiskId(disk_id);
      PlaceVolume(volume->second, usb, device_number);
    } else {
      PlaceRegion(extent, disk_id, usb);
    }
  }
}

void ListBuilder::PlaceVolume(std::shared_ptr<RecoveryItemInfo> item, bool usb, int device_number) {
  const bool lettered = !item->GetDriveLetter().empty();
  // A volume without a letter (a partition of a disk image) that holds a
  // file system the engine reads is offered as the volume it is, named by
  // its label; it is scanned as its place on its disk.
  const bool volume = lettered || engine_reads_.count(item->GetVolumeId()) != 0;
  if (!lettered && volume)
    item->SetName(item->GetLabel());
  item->SetLocal(!usb);
  if (usb) {
    (volume ? lists_.external_volumes : lists_.external_lost).push_back(item);
  } else if (volume) {
    lists_.local_volumes.push_back(item);
  } else {
    item->SetName(lost_drive_name(lists_.local_lost.size() + 1));
    item->SetKind(kRecoveryItemLostRegion);
    lists_.local_lost.push_back(item);
  }
  if (lettered) {
    auto where = std::make_shared<VolumeDiskInfo>();
    where->device_number = device_number;
    where->start = item->GetDiskOffset(item->GetDiskId());
    where->end = where->start + item->GetTotalSize();
    lists_.volume_disk_infos[item->GetDriveLetter()].push_back(where);
  }
  lists_.items_by_id.emplace(item->GetId(), item);
}

void ListBuilder::PlaceRegion(const Json::Value& extent, const std::u16string& disk_id, bool usb) {
  auto item = std::make_shared<RecoveryItemInfo>();
  item->SetId(fresh_id());
  item->SetVolumeId(member_text(extent, "volumeId"));
  item->AddDiskOffset(disk_id, static_cast<int64_t>(member_u64(extent, "offset")));
  item->SetTotalSize(static_cast<int64_t>(member_u64(extent, "size")));
  item->SetUsedSize(0);
  if (item->GetTotalSize() < kSmallestRegionBytes)
    return;
  item->SetDiskId(disk_id);
  item->SetKind(kRecoveryItemLostRegion);
  item->SetLocal(!usb);
  RecoveryItemList& list = usb ? lists_.external_lost : lists_.local_lost;
  item->SetName(lost_drive_name(list.size() + 1));
  list.push_back(item);
  lists_.items_by_id[item->GetId()] = item;
}

MerrowManager& MerrowManager::GetInstance() {
  static MerrowManager instance;
  return instance;
}

MerrowManager::MerrowManager()
    : lock_check_([](const std::u16string& path) {
        bool locked = false;
        return DetectVolumesLockBitLocker(path, &locked) == 0 && locked;
      }),
      enumeration_([] { return vq::disks::EnumerationOptions{}; }) {}

MerrowManager::~MerrowManager() = default;

bool MerrowManager::InitMerrowManager() {
  CheckRunsOn(ThreadSlot::Disk, __func__);
  auto monitor = std::make_unique<vq::disks::DiskMonitor>();
  std::string error;
  if (monitor->start(
          [](const std::vector<vq::disks::DiskNotification>& batch) {
            VDSDiskChanged(static_cast<int>(batch.size()), batch.data());
          },
          &error,
          kernel_events_ ? vq::disks::DiskMonitor::Source::kKernel : vq::disks::DiskMonitor::Source::kAutomatic)) {
    monitor_ = std::move(monitor);
  } else {
    // The disks can still be listed; only their changes go unnoticed.
    WriteLog(kLogError, u"MerrowManager::InitMerrowManager", __LINE__, u"no change notices: %hs", error);
  }
  service_ready_ = true;
  return true;
}

void MerrowManager::ReleaseVdsService() {
  CheckRunsOn(ThreadSlot::Disk, __func__);
  if (monitor_)
    monitor_->stop();
  monitor_.reset();
  service_ready_ = false;
}

bool MerrowManager::EnumVdsToJson() {
  CheckRunsOn(ThreadSlot::Disk, __func__);
  if (!service_ready_)
    return false;
  const std::shared_ptr<const vq::disks::Machine> machine = vq::disks::VolumeTable::instance().refresh(enumeration_());
  const std::string text = vq::disks::disks_document_text(*machine);
  if (text.empty())
    return true;
  const vq::win::CopyDataStruct cds{COPYDATA_DISK_INFO, static_cast<uint32_t>(text.size() + 1), text.c_str()};
  vq::win::send_message(VaultiqMainApp::GetInstance().GetMainHwnd(), vq::win::WM_COPYDATA, 0,
                        reinterpret_cast<vq::win::LParam>(&cds));
  return true;
}

bool MerrowManager::GetDisksInfo(const char* text, size_t length) {
  Json::Value root;
  if (text == nullptr || !JsonParseBuffer(text, length, root) || !root.isObject() || !root["disks"].isArray() ||
      !root["volumes"].isArray())
    return false;
  log_document(text, length);
  ListBuilder builder(lock_check_);
  for (const Json::Value& volume : root["volumes"])
    builder.ReadVolume(volume);
  for (const Json::Value& disk : root["disks"])
    builder.PlaceDisk(disk);
  {
    std::lock_guard lock(lock_);
    lists_ = builder.Take();
  }
  vq::win::post_message(VaultiqMainApp::GetInstance().GetMainHwnd(), WM_DISK_INFO_LOADED, 0, 0);
  if (const vq::win::Hwnd scan = vq::win::find_window(kSelectScanFolderWindowClass, nullptr)) {
    WriteLog(kLogTrace, u"MerrowManager::GetDisksInfo", __LINE__, u"notify scan wnd");
    vq::win::post_message(scan, WM_DISK_INFO_LOADED, 0, 0);
  }
  return true;
}

RecoveryItemList MerrowManager::GetLocalVolumes() const {
  std::lock_guard lock(lock_);
  return lists_.local_volumes;
}

RecoveryItemList MerrowManager::GetLocalLostVolumes() const {
  std::lock_guard lock(lock_);
  return lists_.local_lost;
}

RecoveryItemList MerrowManager::GetExternalVolumes() const {
  std::lock_guard lock(lock_);
  return lists_.external_volumes;
}

RecoveryItemList MerrowManager::GetExternalLostVolumes() const {
  std::lock_guard lock(lock_);
  return lists_.external_lost;
}

RecoveryItemList MerrowManager::GetFastItems() const {
  std::lock_guard lock(lock_);
  return fast_items_;
}

void MerrowManager::AddFastItem(std::shared_ptr<RecoveryItemInfo> item) {
  std::lock_guard lock(lock_);
  fast_items_.push_back(std::move(item));
}

std::map<std::u16string, int> MerrowManager::GetDiskMap() const {
  std::lock_guard lock(lock_);
  return lists_.disk_map;
}

VolumeDiskInfoMap MerrowManager::GetVolumeDiskInfos() const {
  std::lock_guard lock(lock_);
  return lists_.volume_disk_infos;
}

std::shared_ptr<RecoveryItemInfo> MerrowManager::FindItemByKey(const std::u16string& id) const {
  std::lock_guard lock(lock_);
  const auto found = lists_.items_by_id.find(id);
  return found == lists_.items_by_id.end() ? nullptr : found->second;
}

void MerrowManager::SetLockCheckForTesting(std::function<bool(const std::u16string&)> check) {
  lock_check_ = std::move(check);
}

void MerrowManager::SetEnumerationForTesting(std::function<vq::disks::EnumerationOptions()> options) {
  enumeration_ = std::move(options);
}

void MerrowManager::ResetForTesting() {
  ReleaseVdsService();
  kernel_events_ = false;
  enumeration_ = [] { return vq::disks::EnumerationOptions{}; };
  std::lock_guard lock(lock_);
  lists_ = {};
  fast_items_.clear();
}

void VDSDiskChanged(int count, const vq::disks::DiskNotification* notifications) {
  WriteLog(kLogTrace, u"VDSDiskChanged", __LINE__, u"notifyNum is %d", count);
  int hit = 0;
  for (int i = 0; i < count && notifications; ++i) {
    const vq::disks::DiskNotification& n = notifications[i];
    if (n.target_type == vq::disks::kTargetVolume &&
        (n.event == vq::disks::kVolumeArrived || n.event == vq::disks::kVolumeDeparted ||
         n.event == vq::disks::kVolumeModified))
      hit = 1;
  }
  if (!hit)
    return;
  if (const vq::win::Hwnd picker = vq::win::find_window(kSelectRecoveryFolderWindowClass, nullptr)) {
    WriteLog(kLogTrace, u"VDSDiskChanged", __LINE__, u"hit is %d notify recv", hit);
    vq::win::post_message(picker, WM_VDS_CHANGED, 0, 0);
  }
  if (const vq::win::Hwnd main = vq::win::find_window(kMainWindowClass, nullptr)) {
    WriteLog(kLogTrace, u"VDSDiskChanged", __LINE__, u"hit is %d notify main", hit);
    vq::win::post_message(main, WM_VDS_CHANGED, 0, 0);
  }
}
