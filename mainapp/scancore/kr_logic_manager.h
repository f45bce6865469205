// The engine bridge: the main program reaches the recovery engine only here.
//
// KrLogicManager loads libKr.so from the program folder once at start-up,
// hands it the host callbacks (host_callbacks.h) and keeps its entry points
// in the process-wide g_EngineApi. It owns the two controllers the engine
// polls, the scan controller and the recovery controller, which every scan
// driver replaces at its start, and the flags of the running scan: the deep
// scan is to run, a stop was asked. It also holds where the callbacks hand
// on what the engine reports (scan_sinks.h) and the deep-scan latch.
//
// Threads: InitKrLogic once on the UI thread, after the task queues start
// and before any window. The scan drivers run on SCAN, item recoveries on
// RECV, the pause/resume/stop/answer calls come from the UI thread; every
// member may be called from any thread (controllers are swapped under a
// lock, flags are atomic). The instance lives until the process ends; the
// engine is never unloaded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/kr_api.h"
#include "mainapp/scancore/deep_scan_latch.h"
#include "mainapp/scancore/kr_controller.h"
#include "mainapp/scancore/scan_sinks.h"
#include "platform/module/module.h"

// The engine's entry points; all null until initialize fills them. Every
// engine call of the main program goes through it.
extern EngineApi g_EngineApi;

class KrLogicManager {
 public:
  // InitKrLogic's results.
  enum InitResult {
    kEngineLoaded = 0,
    kEngineFileMissing = 1,
    kEngineNotLoadable = 2,
    kEngineNoInitialize = 3,
    kEngineRefused = 4,
    kEngineIncomplete = 5,
  };

  static KrLogicManager& GetInstance();

  // Loads libKr.so from the program folder and calls its initialize.
  int InitKrLogic();
  // The same for a library at `path` (in the program folder).
  int InitKrLogicFrom(const std::string& path);

  void PauseScan();
  void ResumeScan();
  // Sets the stop flag, wakes a paused scan and cancels it, and releases a
  // deep-scan question of this scan.
  void StopScan();
  bool IsDeepScan() const { return deep_scan_.load() != 0; }
  void SetDeepScan(bool value) { deep_scan_.exchange(value ? 1 : 0); }
  bool IsStopRequested() const { return stop_.load() != 0; }
  void CancelRecovery();
  void ResetRecoveryCancel();
  // The outcome arrives through notify events 8-10, posted to the progress
  // window; the completion posted during the call is also returned: 0
  // recovered, the engine's error code, or kRecoveryNoOutcome when it
  // aborted or nothing was posted.
  static constexpr int kRecoveryNoOutcome = -1;
  int RecoverItem(void* context, volume_handle* volume, const std::u16string& destination);
  // Nothing for a null context; an item without a name gives an empty text.
  void GetItemNameAndSize(void* context, std::u16string& name, uint64_t& size);

  // For the scan drivers: what every driver does at its start. Clears the
  // deep-scan and stop flags, the count of unreadable sectors, and forgets
  // an earlier deep-scan answer.
  void ResetScanFlags();
  // The sectors the engine could not read during this scan (its
  // sectors_unreadable events). Any thread.
  void AddUnreadableSectors(uint64_t count) { unreadable_sectors_.fetch_add(count); }
  uint64_t UnreadableSectors() const { return unreadable_sectors_.load(); }
  // New scan controller (marked started) and recovery controller in place
  // of the old ones; false when either cannot be made.
  bool CreateControllers();
  std::shared_ptr<KrController> GetScanController() const;
  std::shared_ptr<KrController> GetRecoveryController() const;

  // The user's deep-scan answer is in the flags (SetDeepScan, the go-home
  // flag); this tells the waiting scan thread to read them.
  void SignalDeepScanDecision() { latch_.Answer(); }
  // The engine's waitfor_deep_scan: 1 run the deep scan, 2 stop, 0 finish.
  int WaitForDeepScan();
  DeepScanLatch& DeepScanLatchForTesting() { return latch_; }

  // The program ends: stops the scan and a recovery, and answers every
  // deep-scan question with "stop" from now on, so the SCAN and RECV threads
  // can be joined.
  void Shutdown();

  // Installed at start-up, before any scan; not owned.
  void SetScanRecordSink(ScanRecordSink* sink) { sink_.store(sink); }
  ScanRecordSink* GetScanRecordSink() const { return sink_.load(); }
  void SetScanEventRelay(ScanEventRelay* relay) { relay_.store(relay); }
  // The engine's notify events, on the engine's thread: handed to the relay.
  void ScanProgressChanged(int event, float value);
  // Posts WM_RECOVERY_PROGRESS to the recovery progress window; dropped
  // when there is none.
  void PostRecoveryProgress(int event, int value);

  // The scan drivers (scan_drivers.cpp). SCAN queue only: each runs one scan
  // and returns when the engine has finished with everything it covers.
  enum DiskScanResult { kDiskScanDone = 0, kDiskNoController = 1, kDiskOpenFailed = 2, kDiskNoDescriptors = 3 };
  enum PathScanResult {
    kPathScanDone = 0,
    kPathEmpty = 1,
    kPathMissing = 2,
    kPathNoController = 3,
    kPathOpenFailed = 4,
    kPathNoDescriptors = 5,
  };
  enum RecycleScanResult { kRecycleScanDone = 0, kRecycleNoController = 1 };
  // A region of a physical disk, [start, end), by its disk number.
  int ScanRecvWithDisk(int disk, uint64_t start, uint64_t end, const std::u16string& name);
  // A folder ("D:\folder") or a whole volume ("D:\"), by its drive letter.
  int ScanRecvWithPath(const std::u16string& path);
  int ScanRecvWithVolume(const std::u16string& path);
  // The recycle bins of the volume items (the disk model's RecoveryItemInfo,
  // or anything with its GetKind and GetDriveLetter); locked volumes (kind
  // 1) are passed over.
  struct RecycleVolume {
    int kind = 0;
    std::u16string drive_letter;
  };
  template <typename Item>
  int ScanRecvWithRecycle(const std::vector<std::shared_ptr<Item>>& items) {
    std::vector<RecycleVolume> volumes;
    for (const auto& item : items) {
      if (item)
        volumes.push_back({item->GetKind(), item->GetDriveLetter()});
    }
    return ScanRecycleBins(volumes);
  }
  int ScanRecycleBins(const std::vector<RecycleVolume>& volumes);

 private:
  KrLogicManager() = default;
  // Where the recovery running on this thread keeps what the engine told
  // (RecoverItem); null outside one.
  static int*& RecoveryOutcome();

  std::mutex modules_lock_;
  std::vector<vq::platform::Module> modules_;  // never unloaded
  HostCallbacks callbacks_{sizeof(HostCallbacks)};
  mutable std::mutex controllers_lock_;
  std::shared_ptr<KrController> scan_controller_;
  std::shared_ptr<KrController> recovery_controller_;
  std::atomic<uint8_t> deep_scan_{0};
  std::atomic<uint8_t> stop_{0};
  std::atomic<uint64_t> unreadable_sectors_{0};
  DeepScanLatch latch_;
  std::atomic<ScanRecordSink*> sink_{nullptr};
  std::atomic<ScanEventRelay*> relay_{nullptr};
};
