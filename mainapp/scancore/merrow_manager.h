// The disk model: the places of the machine the home page offers for a scan,
// sorted into five lists (local volumes, local lost regions, external
// volumes, external lost regions, quick items), with the maps the scan
// drivers need (disk ids to disk numbers, drive letters to where their
// volumes lie, item ids to items).
//
// Flow: InitMerrowManager (DISK thread) brings up the disk service: the
// change monitor, whose batches reach VDSDiskChanged. EnumVdsToJson (DISK
// thread, posted by the main window) describes the machine
// (platform/disks), gives letters, and sends the disks-and-volumes document
// to the main window as WM_COPYDATA COPYDATA_DISK_INFO; the window hands it
// to GetDisksInfo, which rebuilds the lists on the UI thread while the DISK
// thread waits in the send, then posts WM_DISK_INFO_LOADED.
//
// Threads: the lists and maps are replaced whole under a lock, and the
// getters hand out copies, so a scan driver may take them on its own
// thread while the UI thread rebuilds. VDSDiskChanged runs on the monitor's
// thread and only logs and posts. Item ids are fresh on every rebuild.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mainapp/scancore/recovery_item_info.h"
#include "platform/disks/disk_change.h"
#include "platform/disks/disk_enumeration.h"

namespace vq::disks {
class DiskMonitor;
}

using RecoveryItemList = std::vector<std::shared_ptr<RecoveryItemInfo>>;
using VolumeDiskInfoMap = std::map<std::u16string, std::vector<std::shared_ptr<VolumeDiskInfo>>>;

// Regions smaller than this are not offered.
inline constexpr int64_t kSmallestRegionBytes = 10485760;

// What one rebuild makes (all but the quick items).
struct DiskModelLists {
  std::map<std::u16string, int> disk_map;  // disk id -> disk number
  RecoveryItemList local_volumes, local_lost, external_volumes, external_lost;
  VolumeDiskInfoMap volume_disk_infos;
  std::map<std::u16string, std::shared_ptr<RecoveryItemInfo>> items_by_id;
};

class MerrowManager {
 public:
  static MerrowManager& GetInstance();
  virtual ~MerrowManager();

  // DISK thread. False when the disk service cannot be had.
  bool InitMerrowManager();
  // DISK thread, at shutdown: the change monitor stops.
  void ReleaseVdsService();
  // DISK thread. False before InitMerrowManager succeeded.
  bool EnumVdsToJson();

  // UI thread: rebuilds from the document; false (nothing changed, nothing
  // posted) when it is no JSON object with "disks" and "volumes" arrays.
  bool GetDisksInfo(const char* text, size_t length);

  RecoveryItemList GetLocalVolumes() const;
  RecoveryItemList GetLocalLostVolumes() const;
  RecoveryItemList GetExternalVolumes() const;
  RecoveryItemList GetExternalLostVolumes() const;
  RecoveryItemList GetFastItems() const;
  void AddFastItem(std::shared_ptr<RecoveryItemInfo> item);
  std::map<std::u16string, int> GetDiskMap() const;
  VolumeDiskInfoMap GetVolumeDiskInfos() const;
  // The item with that id in the latest lists; empty when absent.
  std::shared_ptr<RecoveryItemInfo> FindItemByKey(const std::u16string& id) const;

  // Tests: the lock check of each listed volume (volume path -> locked),
  // and how the machine is described.
  void SetLockCheckForTesting(std::function<bool(const std::u16string&)> check);
  void SetEnumerationForTesting(std::function<vq::disks::EnumerationOptions()> options);
  // The kernel's events as they happen, without waiting for udev.
  void SetKernelEventsForTesting(bool kernel_events) { kernel_events_ = kernel_events; }
  void ResetForTesting();

 private:
  MerrowManager();

  std::unique_ptr<vq::disks::DiskMonitor> monitor_;  // DISK thread only
  bool service_ready_ = false;                       // DISK thread only
  bool kernel_events_ = false;
  std::function<bool(const std::u16string&)> lock_check_;
  std::function<vq::disks::EnumerationOptions()> enumeration_;

  mutable std::mutex lock_;
  DiskModelLists lists_;
  RecoveryItemList fast_items_;
};

// The monitor's callback: posts WM_VDS_CHANGED to the recovery folder
// picker and the main window when a volume came, went or changed.
void VDSDiskChanged(int count, const vq::disks::DiskNotification* notifications);
