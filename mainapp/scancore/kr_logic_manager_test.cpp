#include "mainapp/scancore/kr_logic_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "engine/testing/fixtures.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/scan_recorders_test_support.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::program_folder;

TEST(InitKrLogic, EachWayOfFailingHasItsCode) {
  vq::platform::ScopedTempFolder temp;
  const std::string outside = temp / "libKr.so";
  std::filesystem::copy_file(program_folder() + "/libKr.so", outside);
  struct Case {
    const char* name;
    std::string path;
    int code;
  };
  const Case cases[] = {
      {"no engine file", program_folder() + "/libKrMissing.so", KrLogicManager::kEngineFileMissing},
      {"a file that is no library", program_folder() + "/libKrNotALibrary.so", KrLogicManager::kEngineNotLoadable},
      {"an engine outside the program folder", outside, KrLogicManager::kEngineNotLoadable},
      {"no initialize", program_folder() + "/libKrFakeNoInitialize.so", KrLogicManager::kEngineNoInitialize},
      {"initialize refuses", program_folder() + "/libKrFakeRefuses.so", KrLogicManager::kEngineRefused},
      {"recover_item left empty", program_folder() + "/libKrFakeIncomplete.so", KrLogicManager::kEngineIncomplete},
      {"the engine", program_folder() + "/libKr.so", KrLogicManager::kEngineLoaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KrLogicManager::GetInstance().InitKrLogicFrom(c.path), c.code);
  }
  EXPECT_EQ(KrLogicManager::GetInstance().InitKrLogic(), KrLogicManager::kEngineLoaded);  // from the program folder
  EXPECT_EQ(g_EngineApi.size, sizeof(EngineApi));
}

// A volume of the FAT16 fixture scanned through the bridge on this thread,
// with the DATA queue pumped by hand into a recording sink.
class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(bridge_.InitKrLogic(), KrLogicManager::kEngineLoaded);
    const std::string image = kr::testing::fixture_image("fat/fat16");
    ASSERT_FALSE(image.empty());
    setenv("VQ_DEVICE_MAP", ("C=" + image).c_str(), 1);
    ThreadPool::StartAllHandPumpedForTesting();
    bridge_.SetScanRecordSink(&sink_);
    bridge_.SetScanEventRelay(&relay_);
    bridge_.ResetScanFlags();
    GlobalStateManager::GetInstance().SetGoHome(false);
    ASSERT_TRUE(bridge_.CreateControllers());
    volume_ = g_EngineApi.open_volume(u'C', bridge_.GetScanController().get());
    ASSERT_NE(volume_, nullptr);
  }
  void TearDown() override {
    if (volume_)
      g_EngineApi.close_volume(volume_);
    bridge_.SetScanRecordSink(nullptr);
    bridge_.SetScanEventRelay(nullptr);
    ThreadPool::StopAll();
    unsetenv("VQ_DEVICE_MAP");
  }
  bool Scan(bool deep) {
    return g_EngineApi.start_scan(volume_, u"C:\\", deep, bridge_.GetScanController().get(),
                                  bridge_.GetRecoveryController().get());
  }
  bool Reported(int event) {
    for (const auto& e : relay_.Events()) {
      if (e.first == event)
        return true;
    }
    return false;
  }

  KrLogicManager& bridge_ = KrLogicManager::GetInstance();
  RecordingSink sink_;
  RecordingRelay relay_;
  volume_handle* volume_ = nullptr;
};

TEST_F(RealEngineTest, ItemsKeepTheirNameAndSizeAndComeBackWhole) {
  ASSERT_TRUE(Scan(false));
  ThreadPool::RunPendingTasksForTesting(ThreadSlot::Data);
  vq::platform::ScopedTempFolder out;
  for (const char* wanted : {"readme.txt", "Deleted contiguous photo.jpg"}) {
    SCOPED_TRACE(wanted);
    kr::testing::ManifestEntry entry;
    for (const auto& e : kr::testing::fixture_manifest("fat/fat16"))
      if (e.path == wanted)
        entry = e;
    void* context = nullptr;
    for (const RecordedRecord& r : sink_.records)
      if (r.member == "InsertFile" && r.record->name && vq::text::to_utf8(r.record->name) == wanted)
        context = r.record->context;
    ASSERT_NE(context, nullptr);

    std::u16string name = u"untouched";
    uint64_t size = 99;
    bridge_.GetItemNameAndSize(nullptr, name, size);
    EXPECT_EQ(name, u"untouched");
    bridge_.GetItemNameAndSize(context, name, size);
    EXPECT_EQ(vq::text::to_utf8(name), wanted);
    EXPECT_EQ(size, entry.size);

    const std::string destination = out / wanted;
    bridge_.RecoverItem(context, volume_, vq::text::from_utf8(destination));
    EXPECT_EQ(kr::testing::file_sha256(destination), entry.sha256);
  }
  EXPECT_TRUE(Reported(recovery_begin));
  EXPECT_TRUE(Reported(recovery_complete));
}

TEST_F(RealEngineTest, TheDeepScanQuestionWaitsForTheUsersChoice) {
  DeepScanLatch& latch = bridge_.DeepScanLatchForTesting();
  const uint64_t begun = latch.WaitsBegunForTesting();
  bool scanned = false;
  std::thread scan([&] { scanned = Scan(true); });
  latch.WaitUntilWaitsBegunForTesting(begun + 1);
  EXPECT_TRUE(Reported(smart_scan_complete));  // the quick pass is over, the question is open
  bridge_.SetDeepScan(false);
  bridge_.SignalDeepScanDecision();
  scan.join();
  EXPECT_TRUE(scanned);
  EXPECT_FALSE(Reported(deep_scan_start));
}

TEST_F(RealEngineTest, AStopWakesAPausedScan) {
  bridge_.PauseScan();
  bool returned = false;
  std::thread scan([&] {
    Scan(true);
    returned = true;
  });
  bridge_.StopScan();
  scan.join();  // would wait for ever if the stop left the scan paused or asked
  EXPECT_TRUE(returned);
  EXPECT_TRUE(bridge_.IsStopRequested());
  EXPECT_TRUE(bridge_.GetScanController()->is_cancelled());
  EXPECT_FALSE(Reported(deep_scan_start));
}

}  // namespace
