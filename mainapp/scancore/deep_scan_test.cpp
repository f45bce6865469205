#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "common/log_capture_test_support.h"
#include "mainapp/scancore/deep_scan_latch.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"

namespace {

using vq::testing::LogCapture;

TEST(DeepScanLatch, AnAnswerGivenBeforeTheWaitIsKeptAndTakenOnce) {
  DeepScanLatch latch;
  latch.Answer();
  EXPECT_EQ(latch.Wait(), DeepScanLatch::Release::answered);  // at once
  // The answer was taken: the next wait needs one of its own.
  std::thread waiter([&] { EXPECT_EQ(latch.Wait(), DeepScanLatch::Release::answered); });
  latch.WaitUntilWaitsBegunForTesting(2);
  latch.Answer();
  waiter.join();
}

TEST(DeepScanLatch, AStopHoldsForTheScanAndTheEndOfTheProgramForGood) {
  DeepScanLatch latch;
  latch.Stop();
  EXPECT_EQ(latch.Wait(), DeepScanLatch::Release::stopped);
  EXPECT_EQ(latch.Wait(), DeepScanLatch::Release::stopped);
  latch.Answer();
  latch.Arm();  // a new scan forgets the stop and the answer
  std::thread waiter([&] { EXPECT_EQ(latch.Wait(), DeepScanLatch::Release::shut_down); });
  latch.WaitUntilWaitsBegunForTesting(3);
  latch.ShutDown();
  waiter.join();
  latch.Arm();
  EXPECT_EQ(latch.Wait(), DeepScanLatch::Release::shut_down);
}

// What the main window does with each choice.
void choose(bool deep) {
  KrLogicManager::GetInstance().SetDeepScan(deep);
  KrLogicManager::GetInstance().SignalDeepScanDecision();
}

void go_home() {
  GlobalStateManager::GetInstance().SetGoHome(true);
  KrLogicManager::GetInstance().StopScan();
  KrLogicManager::GetInstance().SetDeepScan(false);
  KrLogicManager::GetInstance().SignalDeepScanDecision();
}

TEST(WaitForDeepScan, TheUsersChoiceWhenEverItCame) {
  struct Case {
    const char* name;
    std::function<void()> before;  // before the engine asks
    std::function<void()> during;  // once the scan thread waits
    int answer;
    const char16_t* line;
  };
  const Case cases[] = {
      {"deep scan chosen before the question", [] { choose(true); }, nullptr, 1,
       u"excute deep is true, start deep scan, return 1"},
      {"finish chosen before the question", [] { choose(false); }, nullptr, 0, u"finish scan, return 0"},
      {"deep scan chosen while asked", nullptr, [] { choose(true); }, 1, u"start deep scan, return 1"},
      {"finish chosen while asked", nullptr, [] { choose(false); }, 0, u"finish scan, return 0"},
      {"going home while asked", nullptr, go_home, 2, u"stop scan, return 2"},
      {"going home before the question", go_home, nullptr, 2, u"stop scan, return 2"},
      {"a stop while asked", nullptr, [] { KrLogicManager::GetInstance().StopScan(); }, 2, u"stop scan, return 2"},
      {"an answer left from an earlier scan is forgotten",
       [] {
         choose(false);
         KrLogicManager::GetInstance().ResetScanFlags();
       },
       [] { choose(true); }, 1, u"start deep scan, return 1"},
  };
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  DeepScanLatch& latch = bridge.DeepScanLatchForTesting();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ResetScanFlags();
    GlobalStateManager::GetInstance().SetGoHome(false);
    const size_t mark = LogCapture::Mark();
    if (c.before)
      c.before();
    const uint64_t begun = latch.WaitsBegunForTesting();
    int answer = -1;
    std::thread scan([&] { answer = bridge.WaitForDeepScan(); });
    if (c.during) {
      latch.WaitUntilWaitsBegunForTesting(begun + 1);
      c.during();
    }
    scan.join();
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(LogCapture::Has(mark, u"waitfor_deep_scan", c.line));
  }
}

TEST(WaitForDeepScan, TheEndOfTheProgramReleasesTheQuestion) {
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  DeepScanLatch& latch = bridge.DeepScanLatchForTesting();
  bridge.ResetScanFlags();
  GlobalStateManager::GetInstance().SetGoHome(false);
  const uint64_t begun = latch.WaitsBegunForTesting();
  int answer = -1;
  std::thread scan([&] { answer = bridge.WaitForDeepScan(); });
  latch.WaitUntilWaitsBegunForTesting(begun + 1);
  bridge.Shutdown();
  scan.join();
  EXPECT_EQ(answer, 2);
  bridge.ResetScanFlags();  // a scan that starts during shutdown is not asked either
  EXPECT_EQ(bridge.WaitForDeepScan(), 2);
  latch.ReviveForTesting();
}

}  // namespace
