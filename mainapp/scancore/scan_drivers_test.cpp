// The scan drivers' decisions against a scripted engine: what they open,
// register, deep-scan raw and close, and when scan-complete is relayed.
// Everything runs on the test thread: the driver is called directly, the
// DATA queue and the main window are pumped by hand afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/fake_engine_test_support.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/host_callbacks.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_window_test_support.h"
#include "platform/window/headless_desktop.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;

struct Raw {
  uint64_t start, length;
  bool operator==(const Raw&) const = default;
};

class ScanDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadPool::StartAllHandPumpedForTesting();
    bridge_.SetScanRecordSink(&data_);
    bridge_.SetScanEventRelay(&ScanProgressRelay::GetInstance());
  }
  void TearDown() override {
    data_.DeleteAllData(false);
    EXPECT_EQ(engine_.OpenCount(), 0u);  // every handle closed, once
    Pump();
    bridge_.SetScanRecordSink(nullptr);
    bridge_.SetScanEventRelay(nullptr);
    ThreadPool::StopAll();
    GlobalStateManager::GetInstance().SetGoHome(true);
  }
  // What the driver posted: the tree's tasks, then the main window's queue.
  void Pump() {
    ThreadPool::RunPendingTasksForTesting(ThreadSlot::Data);
    ThreadPool::RunUiTasks(50);
    desktop_.pump_until_idle();
  }
  std::vector<Raw> RawOpens() const {
    std::vector<Raw> raws;
    for (const auto& r : engine_.raw_opens)
      raws.push_back({r.start, r.length});
    return raws;
  }
  // Root names of the registered trees, in registration order.
  std::vector<std::u16string> TreeNames() const {
    std::vector<std::u16string> names;
    for (uintptr_t volume : data_.GetOpenContexts())
      names.push_back(data_.GetTree(volume)->Root()->data->own_name);
    return names;
  }
  bool Completed() const {
    const auto states = window_.Values(WM_SCAN_STATE_CHANGED);
    return std::find(states.begin(), states.end(), ScanState_Finish) != states.end();
  }

  vq::win::HeadlessDesktop desktop_;
  ScanTestMainWindow window_;
  FakeEngine engine_;
  KrLogicManager& bridge_ = KrLogicManager::GetInstance();
  DataThreadManager& data_ = DataThreadManager::GetInstance();
};

TEST_F(ScanDriversTest, AVolumeLeavesItsUnaccountedSpaceToTheRawPass) {
  struct Case {
    const char* name;
    const char16_t* path;
    uint64_t start;
    bool scan_succeeds;
    int host_error;
    std::vector<Raw> raws;
    std::vector<std::u16string> trees;
  };
  const uint64_t device = 64 * kMiB;
  const Case cases[] = {
      {"a volume at the device's start that scans", u"C:\\", 0, true, 0, {}, {u"C:"}},
      {"a volume that starts later: the space before it", u"C:\\", kMiB, true, 0, {{0, kMiB}}, {u"C:", u"C:(1)"}},
      {"a failed scan: the whole device from the volume on",
       u"C:\\",
       kMiB,
       false,
       0,
       {{0, kMiB}, {kMiB, device - kMiB}},
       {u"C:", u"C:(1)", u"C:(2)"}},
      {"a failed scan at the start: the whole device", u"C:\\", 0, false, 0, {{0, device}}, {u"C:", u"C:(1)"}},
      {"a folder the volume does not hold: nothing, and the path is missing",
       u"C:\\nowhere",
       0,
       false,
       host_error_path_not_found,
       {},
       {u"C:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.raw_opens.clear();
    engine_.lettered = FakeVolume{c.start, 0, c.scan_succeeds, c.host_error, {}};
    EXPECT_EQ(bridge_.ScanRecvWithPath(c.path),
              c.host_error == host_error_path_not_found ? KrLogicManager::kPathMissing : KrLogicManager::kPathScanDone);
    Pump();
    EXPECT_EQ(RawOpens(), c.raws);
    EXPECT_EQ(TreeNames(), c.trees);
    const TreeSource* source = data_.GetTreeSource(data_.GetOpenContexts().back());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->letter, u'C');
    data_.DeleteAllData(false);
  }
}

TEST_F(ScanDriversTest, AVolumeThatCannotBeScannedIsRefusedAndClosed) {
  struct Case {
    const char* name;
    const char16_t* path;
    bool open_fails, descriptors_fail;
    int code;
  };
  const Case cases[] = {
      {"no path", u"", false, false, KrLogicManager::kPathEmpty},
      {"a drive that is not there", u"Q:\\", false, false, KrLogicManager::kPathMissing},
      {"no drive letter", u"\\\\server\\share", false, false, KrLogicManager::kPathMissing},
      {"the volume does not open", u"C:\\", true, false, KrLogicManager::kPathOpenFailed},
      {"the volume has no descriptors", u"C:\\", false, true, KrLogicManager::kPathNoDescriptors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.open_fails = c.open_fails;
    engine_.descriptors_fail = c.descriptors_fail;
    EXPECT_EQ(bridge_.ScanRecvWithVolume(c.path), c.code);
    EXPECT_EQ(engine_.OpenCount(), 0u);
    EXPECT_FALSE(GlobalStateManager::GetInstance().IsScanFinished());
  }
  Pump();
  EXPECT_TRUE(data_.GetOpenContexts().empty());
  EXPECT_FALSE(Completed());
}

TEST_F(ScanDriversTest, ADiskRegionWithoutDescriptorsClosesWhatItOpened) {
  engine_.disk = {{kMiB, kMiB}};
  engine_.descriptors_fail = true;
  EXPECT_EQ(bridge_.ScanRecvWithDisk(12, 0, 8 * kMiB, u"Disk 12"), KrLogicManager::kDiskNoDescriptors);
  EXPECT_EQ(engine_.OpenCount(), 0u);
  engine_.descriptors_fail = false;
  engine_.open_fails = true;
  EXPECT_EQ(bridge_.ScanRecvWithDisk(12, 0, 8 * kMiB, u"Disk 12"), KrLogicManager::kDiskOpenFailed);
}

// Scan-complete (state 5 at the main window) exactly when the driver's
// condition holds: the volume and disk drivers need a deep scan that ran
// and no stop; the path and recycle drivers no stop.
TEST_F(ScanDriversTest, ScanCompleteIsRelayedExactlyWhenTheConditionHolds) {
  enum Driver { kVolume, kPath, kDisk, kRecycle };
  const std::vector<int> quick = {smart_scan_start, smart_scan_complete};
  const std::vector<int> deep = {smart_scan_start, smart_scan_complete, deep_scan_start, deep_scan_complete};
  struct Case {
    const char* name;
    Driver driver;
    std::vector<int> events;
    bool stop;
    std::vector<uintptr_t> states;
  };
  const Case cases[] = {
      {"volume, quick scan only", kVolume, quick, false, {4, 2}},
      {"volume with a deep scan", kVolume, deep, false, {4, 2, 1, 3, 5}},
      {"volume with a deep scan, stopped", kVolume, deep, true, {7, 4, 2, 1, 3}},
      {"folder, quick scan only", kPath, quick, false, {4, 2, 5}},
      {"folder, stopped", kPath, quick, true, {7, 4, 2}},
      {"disk, quick scan only", kDisk, quick, false, {4, 4, 2}},
      {"disk with a deep scan", kDisk, deep, false, {4, 4, 2, 1, 3, 5}},
      {"recycle bin", kRecycle, quick, false, {4, 2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.lettered = FakeVolume{0, 0, true, 0, c.events};
    engine_.disk = {FakeVolume{0, 64 * kMiB, true, 0, c.events}};
    engine_.during_scan = c.stop ? [] { KrLogicManager::GetInstance().StopScan(); } : std::function<void()>();
    const size_t before = window_.Values(WM_SCAN_STATE_CHANGED).size();
    switch (c.driver) {
      case kVolume: bridge_.ScanRecvWithVolume(u"C:\\"); break;
      case kPath: bridge_.ScanRecvWithPath(u"C:\\Docs"); break;
      case kDisk: bridge_.ScanRecvWithDisk(12, 0, 64 * kMiB, u"Disk 12"); break;
      case kRecycle: bridge_.ScanRecycleBins({{4, u"C"}}); break;
    }
    EXPECT_TRUE(GlobalStateManager::GetInstance().IsScanFinished());
    Pump();
    const auto all = window_.Values(WM_SCAN_STATE_CHANGED);
    EXPECT_EQ(std::vector<uintptr_t>(all.begin() + before, all.end()), c.states);
    data_.DeleteAllData(false);
    Pump();
  }
}

TEST_F(ScanDriversTest, ADiskRegionRegistersItsVolumesThenItsGaps) {
  // Two partitions of 12 MiB at 1 MiB and 17 MiB of a 64 MiB disk.
  const std::vector<FakeVolume> partitions = {{kMiB, 12 * kMiB}, {17 * kMiB, 12 * kMiB}};
  struct Case {
    const char* name;
    uint64_t start;
    std::vector<Raw> raws;
    std::vector<uint64_t> offsets;  // of the trees, in registration order
  };
  const Case cases[] = {
      {"from the first partition: the gap between them", kMiB, {{13 * kMiB, 4 * kMiB}}, {kMiB, 17 * kMiB, 13 * kMiB}},
      {"from before it: the leading gap too", 0, {{0, kMiB}, {13 * kMiB, 4 * kMiB}}, {kMiB, 17 * kMiB, 0, 13 * kMiB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.raw_opens.clear();
    engine_.disk = partitions;
    EXPECT_EQ(bridge_.ScanRecvWithDisk(12, c.start, 64 * kMiB, u"Disk 12"), KrLogicManager::kDiskScanDone);
    Pump();
    EXPECT_EQ(RawOpens(), c.raws);  // never the space behind the last partition
    std::vector<uint64_t> offsets;
    for (uintptr_t volume : data_.GetOpenContexts()) {
      const TreeSource* source = data_.GetTreeSource(volume);
      EXPECT_EQ(source->disk, 12);  // the whole number, not its first digit
      EXPECT_EQ(source->letter, 0);
      offsets.push_back(source->offset);
    }
    EXPECT_EQ(offsets, c.offsets);
    const std::vector<std::u16string> names = TreeNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], u"Disk 12");
    EXPECT_EQ(names[1], u"Disk 12(1)");
    EXPECT_EQ(names[2], u"Disk 12(2)");
    Json::Value location = TreeLocation(*data_.GetTreeSource(data_.GetOpenContexts()[1]));
    EXPECT_EQ(location["disk"].asInt(), 12);
    EXPECT_EQ(location["offset"].asUInt64(), 17 * kMiB);
    data_.DeleteAllData(false);
  }
}

TEST_F(ScanDriversTest, AStopDuringTheFirstPartitionEndsTheScan) {
  engine_.disk = {{kMiB, 12 * kMiB, true, 0, {smart_scan_start, smart_scan_complete, deep_scan_start}},
                  {17 * kMiB, 12 * kMiB}};
  engine_.during_scan = [] { KrLogicManager::GetInstance().StopScan(); };
  EXPECT_EQ(bridge_.ScanRecvWithDisk(12, 0, 64 * kMiB, u"Disk 12"), KrLogicManager::kDiskScanDone);
  Pump();
  EXPECT_EQ(engine_.scan_paths.size(), 1u);  // the second partition opened, never scanned
  EXPECT_EQ(engine_.OpenCount(), 1u);        // ... and closed at once; the first stays with its tree
  EXPECT_TRUE(engine_.raw_opens.empty());
  EXPECT_EQ(data_.GetOpenContexts().size(), 1u);
  EXPECT_TRUE(GlobalStateManager::GetInstance().IsScanFinished());
  EXPECT_FALSE(Completed());
  const auto states = window_.Values(WM_SCAN_STATE_CHANGED);
  EXPECT_NE(std::find(states.begin(), states.end(), ScanState_Stop), states.end());
}

TEST_F(ScanDriversTest, GoingHomeDropsTheResultsAndClosesEveryVolume) {
  engine_.lettered = FakeVolume{kMiB};
  engine_.during_scan = [] {
    GlobalStateManager::GetInstance().SetGoHome(true);
    KrLogicManager::GetInstance().StopScan();
  };
  EXPECT_EQ(bridge_.ScanRecvWithVolume(u"C:\\"), KrLogicManager::kPathScanDone);
  Pump();
  EXPECT_TRUE(engine_.raw_opens.empty());  // the stop comes before the raw pass
  EXPECT_EQ(engine_.OpenCount(), 0u);
  EXPECT_TRUE(data_.GetOpenContexts().empty());
  EXPECT_EQ(window_.Values(WM_SCAN_DATA_CLEAR), std::vector<uintptr_t>{1});
}

TEST_F(ScanDriversTest, AStopBeforeAVolumeIsRegisteredClosesIt) {
  struct Case {
    const char* name;
    std::function<int()> scan;
  };
  // The stop comes while the volume opens, before the driver looks at it.
  engine_.lettered = FakeVolume{};
  const Case cases[] = {
      {"volume", [&] { return bridge_.ScanRecvWithVolume(u"C:\\"); }},
      {"recycle bin",
       [&] {
         return bridge_.ScanRecycleBins({{4, u"C"}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.open_hook = [] { KrLogicManager::GetInstance().StopScan(); };
    EXPECT_EQ(c.scan(), 0);
    EXPECT_EQ(engine_.OpenCount(), 0u);
    EXPECT_TRUE(engine_.scan_paths.empty());
    Pump();
    EXPECT_TRUE(data_.GetOpenContexts().empty());
  }
  engine_.open_hook = nullptr;
}

struct FakeItem {
  int kind;
  std::u16string letter;
  int GetKind() const { return kind; }
  const std::u16string& GetDriveLetter() const { return letter; }
};

TEST_F(ScanDriversTest, TheRecycleScanPassesOverLockedAndMissingVolumes) {
  using Items = std::vector<std::shared_ptr<FakeItem>>;
  const Items locked = {std::make_shared<FakeItem>(FakeItem{1, u"C"}), std::make_shared<FakeItem>(FakeItem{1, u"D"})};
  EXPECT_EQ(bridge_.ScanRecvWithRecycle(locked), KrLogicManager::kRecycleScanDone);
  Pump();
  EXPECT_TRUE(engine_.opened.empty());
  EXPECT_TRUE(Completed());  // nothing to scan, nothing stopped

  const Items mixed = {std::make_shared<FakeItem>(FakeItem{4, u"Q"}), std::make_shared<FakeItem>(FakeItem{1, u"C"}),
                       std::make_shared<FakeItem>(FakeItem{5, u"C"})};
  EXPECT_EQ(bridge_.ScanRecvWithRecycle(mixed), KrLogicManager::kRecycleScanDone);
  Pump();
  EXPECT_EQ(engine_.scan_paths, std::vector<std::u16string>{u"C:\\$RECYCLE.BIN\\"});
  EXPECT_EQ(TreeNames(), std::vector<std::u16string>{u"C:"});
}

}  // namespace
