// The scan drivers of KrLogicManager: a disk region, a folder, a whole
// volume or the recycle bins. Each runs on the SCAN queue, opens what it
// scans through g_EngineApi, registers every opened volume or region with
// the result tree (a DATA task, so the tree exists before the volume's
// records arrive), scans it, then deep-scans the unformatted regions it
// collected, and finally marks the scan finished. Scan-complete (event 7)
// is relayed only when the driver's completion condition holds.
//
// Volumes the driver registers are closed by the result tree
// (DeleteAllData); a volume it opened and did not register is closed here.
#include <map>

#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/host_callbacks.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "platform/device/device_io.h"
#include "platform/disks/volume_table.h"
#include "platform/folders/folders.h"
#include "platform/text/wformat.h"

namespace {

constexpr char16_t kWholeVolume[] = u"*:\\";
constexpr char16_t kDiskFunction[] = u"KrLogicManager::ScanRecvWithDisk";
constexpr char16_t kPathFunction[] = u"KrLogicManager::ScanRecvWithPath";
constexpr char16_t kVolumeFunction[] = u"KrLogicManager::ScanRecvWithVolume";
constexpr char16_t kRecycleFunction[] = u"KrLogicManager::ScanRecvWithRecycle";

// Unformatted space of one driver call: start -> length on the scan
// descriptor's device, in ascending order.
using RegionList = std::map<uint64_t, uint64_t>;

template <typename... Args>
void trace(const char16_t* function, const char16_t* format, const Args&... args) {
  WriteLog(kLogTrace, function, __LINE__, format, args...);
}

void register_tree(volume_handle* volume, const TreeSource& source, int index, const std::u16string& name) {
  const auto handle = reinterpret_cast<uintptr_t>(volume);
  ThreadPool::PostTask(ThreadSlot::Data, [handle, source, index, name] {
    DataThreadManager::GetInstance().InsertOpenCtxTreeInfos(handle, source, index, name);
  });
}

bool is_drive_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Whether a drive path ("D:\\...") names something. On a mounted volume the
// path is looked up below its mount point; a volume that is not mounted (an
// image of the device map, a damaged volume) only the engine can look into:
// its device must open, and a scan of a folder the engine does not find
// fails with host error 2, which the drivers take as the same answer.
bool DrivePathExists(const std::u16string& path) {
  if (path.size() < 2 || path[1] != u':' || !is_drive_letter(path[0]))
    return false;
  const std::string mounted = vq::disks::VolumeTable::instance().to_linux_path(path);
  if (!mounted.empty())
    return vq::platform::path_exists(mounted);
  return vq::device::open_device(vq::text::wformat(u"\\\\.\\%c:", path[0]), false).valid();
}

// What a failed start_scan leaves for the raw pass: the whole device from
// the volume's start.
void record_failed_volume(RegionList& regions, int scan_fd, uint64_t start) {
  const uint64_t device = vq::device::device_bytes(scan_fd);
  if (device > start)
    regions[start] = device - start;
}

class ScanDriver {
 public:
  ScanDriver(KrLogicManager& bridge, const char16_t* function) : bridge_(bridge), function_(function) {}

  // Every driver's start: the flags of the last scan cleared (the disk
  // driver announces its quick scan at once).
  void ResetState(bool disk) {
    bridge_.ResetScanFlags();
    GlobalStateManager::GetInstance().SetGoHome(false);
    GlobalStateManager::GetInstance().SetScanFinished(false);
    if (disk)
      bridge_.ScanProgressChanged(smart_scan_start, 0);
  }

  // Fresh controllers; false when they cannot be made.
  bool MakeControllers() {
    if (!bridge_.CreateControllers())
      return false;
    scan_ = bridge_.GetScanController();
    recovery_ = bridge_.GetRecoveryController();
    return true;
  }

  bool Cancelled() const { return scan_->is_cancelled(); }

  bool StartScan(volume_handle* volume, const char16_t* path) {
    return g_EngineApi.start_scan(volume, path, true, scan_.get(), recovery_.get());
  }

  // Opens and scans each region raw; `source` names its tree, `index` is
  // advanced for each region opened unless `fixed_index`.
  void ScanRegions(const RegionList& regions, int scan_fd, TreeSource source, int* index, bool fixed_index,
                   const std::u16string& name) {
    trace(function_, u"unformat space counts is %d", static_cast<int>(regions.size()));
    for (const auto& [start, length] : regions) {
      if (Cancelled()) {
        trace(function_, u"break scan");
        break;
      }
      volume_handle* raw = g_EngineApi.open_raw(scan_fd, start, length);
      if (!raw)
        continue;
      if (!fixed_index)
        ++*index;
      source.offset = start;
      register_tree(raw, source, *index, name);
      trace(function_, u"scan unformat_space start excute");
      StartScan(raw, kWholeVolume);
      trace(function_, u"scan unformat_space end excute");
    }
  }

  void Epilogue(bool complete) {
    GlobalStateManager::GetInstance().SetScanFinished(true);
    if (GlobalStateManager::GetInstance().IsGoHome()) {
      trace(function_, u"go home clicked, call delete all data");
      ThreadPool::PostTask(ThreadSlot::Data, [] { DataThreadManager::GetInstance().DeleteAllData(true); });
    }
    if (complete) {
      trace(function_, u"notify scan_complete");
      bridge_.ScanProgressChanged(scan_complete, 0);
    }
  }

 private:
  KrLogicManager& bridge_;
  const char16_t* function_;
  std::shared_ptr<KrController> scan_;
  std::shared_ptr<KrController> recovery_;
};

// One volume opened by its drive letter, scanned at `path`, and the regions
// it leaves (the space before it, or all of it when its scan failed). False
// when the engine found nothing at `path`.
bool scan_lettered_volume(ScanDriver& driver, volume_handle* volume, int scan_fd, const std::u16string& path,
                          RegionList& regions, const char16_t* function) {
  register_tree(volume, TreeSource::Volume(path[0]), 0, u"");
  const uint64_t start = g_EngineApi.volume_start(volume);
  if (start > 0)
    regions[0] = start;
  trace(function, u"scan start excute");
  TakeLastHostError();
  const bool scanned = driver.StartScan(volume, path.c_str());
  // A scan path the volume does not hold ends the quick scan with host error
  // 1 or 2, whatever start_scan answers; it leaves no region to scan raw.
  const int error = TakeLastHostError();
  const bool found = error != host_error_no_path_component && error != host_error_path_not_found;
  if (!found)
    trace(function, u"scan path not found on the volume");
  else if (!scanned)
    record_failed_volume(regions, scan_fd, start);
  trace(function, u"scan end excute");
  return found;
}

}  // namespace

namespace {

// The path and volume drivers: one volume by its drive letter, scanned at
// `path` ("D:\\" for all of it).
int scan_volume_path(KrLogicManager& bridge, const std::u16string& path, bool whole_volume) {
  const char16_t* function = whole_volume ? kVolumeFunction : kPathFunction;
  ScanDriver driver(bridge, function);
  driver.ResetState(false);
  if (path.empty())
    return KrLogicManager::kPathEmpty;
  if (!DrivePathExists(path))
    return KrLogicManager::kPathMissing;
  if (!driver.MakeControllers())
    return KrLogicManager::kPathNoController;
  volume_handle* volume = g_EngineApi.open_volume(path[0], bridge.GetScanController().get());
  if (!volume)
    return KrLogicManager::kPathOpenFailed;
  const int scan_fd = g_EngineApi.volume_descriptors(volume, nullptr, nullptr);
  if (scan_fd == 0) {
    g_EngineApi.close_volume(volume);
    return KrLogicManager::kPathNoDescriptors;
  }
  RegionList regions;
  if (driver.Cancelled()) {
    trace(function, u"break scan");
    g_EngineApi.close_volume(volume);  // never registered: nobody else would close it
  } else if (!scan_lettered_volume(driver, volume, scan_fd, path, regions, function)) {
    // The folder is not there: the same answer as when it is known missing
    // before the scan, so the user hears it instead of "nothing found".
    return KrLogicManager::kPathMissing;
  }
  int index = 0;
  driver.ScanRegions(regions, scan_fd, TreeSource::Volume(path[0]), &index, false, u"");
  const int stop = bridge.IsStopRequested() ? 1 : 0;
  if (whole_volume) {
    const int deep = bridge.IsDeepScan() ? 1 : 0;
    trace(function, u"scan finish, excute_deep_scan_ is %d, excute_stop_scan_ is %d", deep, stop);
    driver.Epilogue(deep == 1 && stop == 0);
  } else {
    trace(function, u"scan finish, excute_stop_scan_ is %d", stop);
    driver.Epilogue(stop == 0);
  }
  return KrLogicManager::kPathScanDone;
}

}  // namespace

int KrLogicManager::ScanRecvWithPath(const std::u16string& path) {
  CheckRunsOn(ThreadSlot::Scan, __func__);
  return scan_volume_path(*this, path, false);
}

int KrLogicManager::ScanRecvWithVolume(const std::u16string& path) {
  CheckRunsOn(ThreadSlot::Scan, __func__);
  return scan_volume_path(*this, path, true);
}

int KrLogicManager::ScanRecycleBins(const std::vector<RecycleVolume>& volumes) {
  CheckRunsOn(ThreadSlot::Scan, __func__);
  ScanDriver driver(*this, kRecycleFunction);
  driver.ResetState(false);
  if (!driver.MakeControllers())
    return kRecycleNoController;
  for (const RecycleVolume& item : volumes) {
    if (item.kind == 1 || item.drive_letter.empty() || !is_drive_letter(item.drive_letter[0]))
      continue;  // a locked BitLocker volume, or no volume to reach
    const std::u16string path = item.drive_letter.substr(0, 1) + u":\\$RECYCLE.BIN\\";
    if (!DrivePathExists(path))
      continue;
    volume_handle* volume = g_EngineApi.open_volume(path[0], GetScanController().get());
    if (!volume)
      continue;
    const int scan_fd = g_EngineApi.volume_descriptors(volume, nullptr, nullptr);
    if (scan_fd == 0) {
      g_EngineApi.close_volume(volume);
      continue;
    }
    RegionList regions;
    if (driver.Cancelled()) {
      trace(kRecycleFunction, u"break scan");
      g_EngineApi.close_volume(volume);
    } else {
      scan_lettered_volume(driver, volume, scan_fd, path, regions, kRecycleFunction);
    }
    int index = 0;
    driver.ScanRegions(regions, scan_fd, TreeSource::Volume(path[0]), &index, true, u"");
  }
  const int stop = IsStopRequested() ? 1 : 0;
  trace(kRecycleFunction, u"scan finish, excute_stop_scan_ is %d", stop);
  driver.Epilogue(stop == 0);
  return kRecycleScanDone;
}

int KrLogicManager::ScanRecvWithDisk(int disk, uint64_t start, uint64_t end, const std::u16string& name) {
  CheckRunsOn(ThreadSlot::Scan, __func__);
  ScanDriver driver(*this, kDiskFunction);
  driver.ResetState(true);
  if (!driver.MakeControllers())
    return kDiskNoController;
  uint64_t position = start;
  uint64_t previous = start;
  volume_handle* volume = g_EngineApi.open_disk(disk, &position, end, GetScanController().get());
  if (!volume) {
    if (!GetScanController())
      return kDiskOpenFailed;
    if (driver.Cancelled()) {
      if (GlobalStateManager::GetInstance().IsGoHome()) {
        trace(kDiskFunction, u"go home clicked, call delete all data");
        ThreadPool::PostTask(ThreadSlot::Data, [] { DataThreadManager::GetInstance().DeleteAllData(true); });
      }
      return kDiskScanDone;
    }
    WriteLog(kLogTrace, u"KrLogicManager::ScanProgressChanged", __LINE__, u"kr_dll notify smart_scan_abort");
    return kDiskOpenFailed;
  }
  int second = 0;
  int third = 0;
  const int scan_fd = g_EngineApi.volume_descriptors(volume, &second, &third);
  if (scan_fd == 0) {
    g_EngineApi.close_volume(volume);
    return kDiskNoDescriptors;
  }
  RegionList regions;
  int index = -1;
  while (volume) {
    if (driver.Cancelled()) {
      trace(kDiskFunction, u"break scan");
      g_EngineApi.close_volume(volume);  // opened, never registered
      break;
    }
    const uint64_t volume_start = g_EngineApi.volume_start(volume);
    register_tree(volume, TreeSource::Disk(disk, volume_start), ++index, name);
    if (volume_start > previous)
      regions[previous] = volume_start - previous;
    trace(kDiskFunction, u"scan start excute");
    if (!driver.StartScan(volume, kWholeVolume) && position > volume_start)
      regions[volume_start] = position - volume_start;
    trace(kDiskFunction, u"scan end excute");
    volume = nullptr;
    if (position < end) {
      previous = position;
      volume = g_EngineApi.open_descriptor(scan_fd, second, third, &position, end, GetScanController().get());
    }
  }
  driver.ScanRegions(regions, scan_fd, TreeSource::Disk(disk, 0), &index, false, name);
  const int deep = IsDeepScan() ? 1 : 0;
  const int stop = IsStopRequested() ? 1 : 0;
  trace(kDiskFunction, u"scan finish, excute_deep_scan_ is %d, excute_stop_scan_ is %d", deep, stop);
  driver.Epilogue(deep == 1 && stop == 0);
  return kDiskScanDone;
}
