// The whole pipeline on the fixture images: a driver on the SCAN thread, the
// real engine, the result tree on the DATA thread, and a main window on the
// test's thread that hands states to the hub and answers the deep-scan
// question as the user does. Ordered by the queues and messages alone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/testing/fixtures.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_window_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"

namespace {

using States = std::vector<uintptr_t>;

class ScanPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(bridge_.InitKrLogic(), KrLogicManager::kEngineLoaded);
    bridge_.SetScanRecordSink(&data_);
    bridge_.SetScanEventRelay(&ScanProgressRelay::GetInstance());
    window_.on_state = [this](int state) {
      if (on_state_)
        on_state_(state);
    };
    ThreadPool::StartAll();
  }
  void TearDown() override {
    RunOnData([this] { data_.DeleteAllData(false); });
    ThreadPool::StopAll();
    bridge_.SetScanRecordSink(nullptr);
    bridge_.SetScanEventRelay(nullptr);
    GlobalStateManager::GetInstance().SetGoHome(true);
    unsetenv("VQ_DEVICE_MAP");
  }
  void Map(const std::string& key, const std::string& fixture) {
    const std::string image = kr::testing::fixture_image(fixture);
    ASSERT_FALSE(image.empty());
    setenv("VQ_DEVICE_MAP", (key + "=" + image).c_str(), 1);
  }
  // Runs the driver on SCAN; returns once everything it posted has reached
  // the main window.
  // The result is shared: a scan that outlives the wait's deadline (the test
  // has failed) still has somewhere to write it.
  int Scan(std::function<int()> driver) {
    const auto result = std::make_shared<std::atomic<int>>(-1);
    ThreadPool::PostTask(ThreadSlot::Scan, [result, driver] {
      result->store(driver());
      Done();
    });
    window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
    ThreadPool::RunUiTasks(50);
    return result->load();
  }
  void RunOnData(std::function<void()> task) {
    ThreadPool::PostTask(ThreadSlot::Data, [task] {
      task();
      Done();
    });
    window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
  }
  static void Done() {
    const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
    ThreadPool::PostTask(ThreadSlot::Data, [main] { vq::win::post_message(main, WM_APP_SCAN_TEST_DONE, 0, 0); });
  }
  States StatesSeen() const { return window_.Values(WM_SCAN_STATE_CHANGED); }
  void AnswerOnScanFinish(bool run) {
    on_state_ = [run](int state) {
      if (state == ScanState_ScanFinish)
        AnswerDeepScan(run);
    };
  }
  // Names of the folders from the volume root down to the folder node the
  // file was placed in (as the left bar learns it).
  std::vector<std::string> FolderChain(const UIItemInfo& row) const {
    std::vector<std::string> chain;
    const auto placed = placed_.find(row.key);
    if (placed == placed_.end())
      return chain;
    for (const auto& folder : data_.SelectParentsFoldersWhereFolderEqual(placed->second))
      chain.push_back(vq::text::to_utf8(folder->Name()));
    return chain;
  }
  // On DATA: every file of the fixture's manifest in the tree, in its group
  // and folder, with its size; counts and sums agree.
  void CheckTheTreeHoldsTheManifest(const char* fixture);

  std::unordered_map<ScanItemComKey, ScanItemComKey, ScanItemComKeyHash> placed_;

  vq::win::HeadlessDesktop desktop_;
  ScanTestMainWindow window_;
  KrLogicManager& bridge_ = KrLogicManager::GetInstance();
  DataThreadManager& data_ = DataThreadManager::GetInstance();
  std::function<void(int)> on_state_;
};

// Every file of each fixture's manifest is in the tree, in its group and
// folder, with its size; counts and sums agree.
TEST_F(ScanPipelineTest, AQuickScanFilesEveryItemOfTheFixtures) {
  for (const char* fixture : {"fat/fat16", "exfat/basic", "ntfs/basic"}) {
    SCOPED_TRACE(fixture);
    Map("C", fixture);
    AnswerOnScanFinish(false);
    const size_t before = StatesSeen().size();
    ASSERT_EQ(Scan([this] { return bridge_.ScanRecvWithVolume(u"C:\\"); }), KrLogicManager::kPathScanDone);
    const States states = StatesSeen();
    EXPECT_EQ(States(states.begin() + before, states.end()), (States{ScanState_Scanning, ScanState_ScanFinish}));
    // The result tree is read where it lives, on DATA.
    RunOnData([&] { CheckTheTreeHoldsTheManifest(fixture); });
    RunOnData([this] { data_.DeleteAllData(false); });
  }
}

void ScanPipelineTest::CheckTheTreeHoldsTheManifest(const char* fixture) {
  SCOPED_TRACE(fixture);
  placed_.clear();
  for (const FileNodeRebuilRecord& record : data_.TakeFileNodeRebuilRecords())
    placed_[record.key] = record.parent;
  std::multimap<std::u16string, std::shared_ptr<UIItemInfo>> by_name;
  for (const auto& row : data_.SearchFiles(u"", kSortNone))
    by_name.emplace(row->Name(), row);

  size_t checked = 0;
  for (const kr::testing::ManifestEntry& entry : kr::testing::fixture_manifest(fixture)) {
    if (entry.folder || entry.path.rfind("$RECYCLE.BIN", 0) == 0)
      continue;  // recycle-bin items come back under their former names
    SCOPED_TRACE(entry.path);
    std::vector<std::string> parts;
    for (size_t at = 0, next; at <= entry.path.size(); at = next + 1) {
      next = std::min(entry.path.find('\\', at), entry.path.size());
      parts.push_back(entry.path.substr(at, next - at));
    }
    const std::u16string name = vq::text::from_utf8(parts.back());
    const auto [first, last] = by_name.equal_range(name);
    const auto row =
        std::find_if(first, last, [&](const auto& r) { return FolderChain(*r.second).size() == parts.size() + 1; });
    ASSERT_NE(row, last);
    EXPECT_EQ(row->second->size, entry.size);
    EXPECT_EQ(row->second->key.group, entry.deleted ? kGroupDeleted : kGroupExisting);
    std::vector<std::string> chain = FolderChain(*row->second);
    EXPECT_EQ(chain.front(), "C:");
    EXPECT_EQ(std::vector<std::string>(chain.begin() + 2, chain.end()),
              std::vector<std::string>(parts.begin(), parts.end() - 1));
    ++checked;
  }
  EXPECT_GT(checked, 0u);
  const uintptr_t volume = data_.GetFirstOpenCtx();
  EXPECT_EQ(data_.FolderTotalSize({volume, 0, volume}), data_.GetAllFilesSize());
  size_t indexed = 0;
  for (const auto& [extension, count] : data_.SelectExtensionCounts())
    indexed += count;
  EXPECT_EQ(indexed, data_.GetFilesCount());
}

TEST_F(ScanPipelineTest, ADeepScanEndsWithScanComplete) {
  Map("C", "fat/fat16");
  AnswerOnScanFinish(true);
  ASSERT_EQ(Scan([this] { return bridge_.ScanRecvWithVolume(u"C:\\"); }), KrLogicManager::kPathScanDone);
  EXPECT_EQ(StatesSeen(), (States{ScanState_Scanning, ScanState_ScanFinish, ScanState_DeepScanning,
                                  ScanState_DeepFinish, ScanState_Finish}));
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanState(), ScanState_Finish);
  EXPECT_TRUE(GlobalStateManager::GetInstance().IsScanFinished());
}

TEST_F(ScanPipelineTest, AFolderScanHoldsThatFolderAndCompletes) {
  Map("C", "fat/fat16");
  AnswerOnScanFinish(false);
  ASSERT_EQ(Scan([this] { return bridge_.ScanRecvWithPath(u"C:\\Docs"); }), KrLogicManager::kPathScanDone);
  EXPECT_EQ(StatesSeen().back(), static_cast<uintptr_t>(ScanState_Finish));
  RunOnData([this] {
    for (const char16_t* inside : {u"Report 2019 final version.docx", u"leaf.bin", u"notes.txt"})
      EXPECT_EQ(data_.SearchFiles(inside, kSortNone).size(), 1u);
    for (const char16_t* outside : {u"readme.txt", u"F000.TXT", u"FILL1.BIN"})
      EXPECT_TRUE(data_.SearchFiles(outside, kSortNone).empty());
  });
}

// The fixture is mapped, not mounted: only the engine can look for the
// folder, and its "not found" is the driver's answer 2, not a finished scan
// that found nothing.
TEST_F(ScanPipelineTest, AFolderScanOfAMissingFolderAnswersThatItIsMissing) {
  Map("C", "fat/fat16");
  AnswerOnScanFinish(false);
  EXPECT_EQ(Scan([this] { return bridge_.ScanRecvWithPath(u"C:\\No such folder"); }), KrLogicManager::kPathMissing);
  EXPECT_FALSE(data_.HasFiles());
  EXPECT_FALSE(GlobalStateManager::GetInstance().IsScanFinished());
}

TEST_F(ScanPipelineTest, TheRecycleBinScanRestoresFormerNames) {
  Map("C", "ntfs/basic");
  AnswerOnScanFinish(false);
  struct Volume {
    int GetKind() const { return 4; }
    std::u16string GetDriveLetter() const { return u"C"; }
  };
  const std::vector<std::shared_ptr<Volume>> volumes = {std::make_shared<Volume>()};
  ASSERT_EQ(Scan([&] { return bridge_.ScanRecvWithRecycle(volumes); }), KrLogicManager::kRecycleScanDone);
  EXPECT_EQ(StatesSeen().back(), static_cast<uintptr_t>(ScanState_Finish));
  RunOnData([this] {
    for (const char16_t* restored : {u"notes.txt", u"old report.docx"}) {
      SCOPED_TRACE(vq::text::to_utf8(restored));
      const UIItemList found = data_.SearchFiles(restored, kSortNone);
      ASSERT_EQ(found.size(), 1u);
      UIItemList rows = found;
      data_.RefreshItemInfos(rows);
      EXPECT_EQ(rows[0]->Name(), restored);
    }
  });
}

TEST_F(ScanPipelineTest, ADiskRegionOpensItsVolumesOneByOne) {
  Map("PhysicalDrive3", "ntfs/disk");
  AnswerOnScanFinish(false);
  ASSERT_EQ(Scan([this] { return bridge_.ScanRecvWithDisk(3, 0, 29 << 20, u"Disk 3"); }),
            KrLogicManager::kDiskScanDone);
  std::vector<std::u16string> roots;
  std::vector<uint64_t> offsets;
  RunOnData([&] {
    for (uintptr_t volume : data_.GetOpenContexts()) {
      roots.push_back(data_.GetTree(volume)->Root()->data->own_name);
      offsets.push_back(data_.GetTreeSource(volume)->offset);
      EXPECT_EQ(data_.GetTreeSource(volume)->disk, 3);
    }
  });
  // The two volumes, then the space before the first and the gap between.
  EXPECT_EQ(roots, (std::vector<std::u16string>{u"Disk 3", u"Disk 3(1)", u"Disk 3(2)", u"Disk 3(3)"}));
  EXPECT_EQ(offsets, (std::vector<uint64_t>{1 << 20, 17 << 20, 0, 13 << 20}));
  RunOnData([this] {
    for (const char16_t* readme : {u"readme-vol1.txt", u"readme-vol2.txt"})
      EXPECT_EQ(data_.SearchFiles(readme, kSortNone).size(), 1u);
  });
  // The raw regions ran the deep scan, so the scan is complete.
  EXPECT_EQ(StatesSeen().back(), static_cast<uintptr_t>(ScanState_Finish));
}

// A pause holds the engine at its next check until the continue button;
// the scan then runs to its end and finds what an undisturbed one finds.
TEST_F(ScanPipelineTest, APausedScanGoesOnWhenContinued) {
  Map("C", "ntfs/basic");
  const auto scan_files = [this] {
    const size_t before = StatesSeen().size();
    EXPECT_EQ(Scan([this] { return bridge_.ScanRecvWithVolume(u"C:\\"); }), KrLogicManager::kPathScanDone);
    const States states = StatesSeen();
    EXPECT_EQ(States(states.begin() + before, states.end()),
              (States{ScanState_Scanning, ScanState_ScanFinish, ScanState_DeepScanning, ScanState_DeepFinish,
                      ScanState_Finish}));
    size_t files = 0;
    RunOnData([this, &files] {
      files = data_.GetFilesCount();
      data_.DeleteAllData(false);
    });
    return files;
  };
  AnswerOnScanFinish(true);
  const size_t undisturbed = scan_files();
  ASSERT_GT(undisturbed, 0u);

  struct Case {
    const char* name;
    int pause_at;
  };
  const Case cases[] = {{"paused while scanning", ScanState_Scanning},
                        {"paused while deep scanning", ScanState_DeepScanning}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_state_ = [this, pause_at = c.pause_at](int state) {
      if (state == pause_at) {
        PressPause();
        vq::win::post_message(window_.hwnd(), WM_APP_SCAN_TEST_RESUME, 0, 0);
      }
      if (state == ScanState_ScanFinish)
        AnswerDeepScan(true);
    };
    EXPECT_EQ(scan_files(), undisturbed);
  }
}

TEST_F(ScanPipelineTest, AStopOrGoingHomeLeavesNothingWaiting) {
  struct Case {
    const char* name;
    std::function<void(int)> user;
    uintptr_t data_clear;  // WM_SCAN_DATA_CLEAR's wparam, or 2 for none
  };
  const Case cases[] = {
      {"pause, then stop while scanning",
       [](int state) {
         if (state == ScanState_Scanning) {
           KrLogicManager::GetInstance().PauseScan();
           KrLogicManager::GetInstance().StopScan();
         }
       },
       2},
      {"go home at the deep-scan question",
       [](int state) {
         if (state != ScanState_ScanFinish)
           return;
         GlobalStateManager::GetInstance().SetScanState(ScanState_No);
         GlobalStateManager::GetInstance().SetGoHome(true);
         KrLogicManager::GetInstance().StopScan();
         KrLogicManager::GetInstance().SetDeepScan(false);
         KrLogicManager::GetInstance().SignalDeepScanDecision();
       },
       1},
  };
  Map("C", "ntfs/basic");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_state_ = c.user;
    const size_t before = window_.Values(WM_SCAN_DATA_CLEAR).size();
    ASSERT_EQ(Scan([this] { return bridge_.ScanRecvWithVolume(u"C:\\"); }), KrLogicManager::kPathScanDone);
    const States states = StatesSeen();
    EXPECT_EQ(std::count(states.begin(), states.end(), ScanState_Finish), 0);
    EXPECT_TRUE(GlobalStateManager::GetInstance().IsScanFinished());
    const auto clears = window_.Values(WM_SCAN_DATA_CLEAR);
    if (c.data_clear == 2) {
      EXPECT_EQ(clears.size(), before);
    } else {
      ASSERT_EQ(clears.size(), before + 1);
      EXPECT_EQ(clears.back(), c.data_clear);
      RunOnData([this] { EXPECT_TRUE(data_.GetOpenContexts().empty()); });  // every volume closed
    }
    RunOnData([this] { data_.DeleteAllData(false); });
  }
}

}  // namespace
