// The relay of the engine's notify events: what reaches the main window,
// the DATA queue and the recovery progress window.
#include "mainapp/scancore/scan_event_relay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_window_test_support.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using namespace vq::win;

std::vector<std::pair<WParam, LParam>> g_recovery;
LResult recovery_window(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_RECOVERY_PROGRESS)
    g_recovery.emplace_back(wparam, lparam);
  return def_window_proc(hwnd, message, wparam, lparam);
}

class ScanEventRelayTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadPool::StartAllHandPumpedForTesting(); }
  void TearDown() override { ThreadPool::StopAll(); }
  void Pump() {
    ThreadPool::RunPendingTasksForTesting(ThreadSlot::Data);
    desktop_.pump_until_idle();
  }
  HeadlessDesktop desktop_;
  ScanTestMainWindow window_;
  DataThreadManager data_;
  ScanProgressRelay relay_{KrLogicManager::GetInstance(), data_};
};

TEST_F(ScanEventRelayTest, ProgressGoesOutOncePerPercentStep) {
  struct Case {
    const char* name;
    std::vector<float> values;
    std::vector<uintptr_t> sent;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"steps below one percent are dropped", {0.4f, 0.9f, 1.0f, 1.5f, 2.0f}, {1, 2}},
      {"100 always goes out", {99.5f, 100.0f}, {99, 100}},
      {"not a number is dropped", {nan, 3.0f}, {3}},
      {"far out of range saturates", {1e30f}, {2147483647}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relay_.ScanProgressChanged(deep_scan_start, 0);  // starts the steps from 0
    const size_t before = window_.Values(WM_SCAN_PROGRESS).size();
    for (float value : c.values)
      relay_.ScanProgressChanged(scan_progress, value);
    Pump();
    const auto sent = window_.Values(WM_SCAN_PROGRESS);
    EXPECT_EQ(std::vector<uintptr_t>(sent.begin() + before, sent.end()), c.sent);
  }
  EXPECT_TRUE(KrLogicManager::GetInstance().IsDeepScan());  // set by the deep scan's start
  KrLogicManager::GetInstance().SetDeepScan(false);
}

TEST_F(ScanEventRelayTest, StateEventsFollowTheRecordsBeforeThem) {
  for (int event :
       std::initializer_list<int>{smart_scan_start, smart_scan_abort, smart_scan_complete, deep_scan_start,
                                  deep_scan_abort, deep_scan_complete, scan_complete, parse_volume_filesystem, 42})
    relay_.ScanProgressChanged(event, 0);
  EXPECT_TRUE(window_.Values(WM_SCAN_STATE_CHANGED).empty());  // nothing before the DATA queue runs
  Pump();
  EXPECT_EQ(window_.Values(WM_SCAN_STATE_CHANGED), (std::vector<uintptr_t>{4, 2, 1, 3, 5}));
  KrLogicManager::GetInstance().SetDeepScan(false);
}

TEST_F(ScanEventRelayTest, RecoveryEventsReachTheProgressWindowWhenThereIsOne) {
  g_recovery.clear();
  relay_.ScanProgressChanged(recovery_begin, 0);  // no window: dropped
  register_class(WndClass{0, recovery_window, {}, kRecoveryProgressWindowClass});
  const Hwnd progress = create_window_ex(0, kRecoveryProgressWindowClass, u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  relay_.ScanProgressChanged(recovery_begin, 0);
  relay_.ScanProgressChanged(recovery_complete, 13.0f);
  relay_.ScanProgressChanged(recovery_abort, 0);
  Pump();
  EXPECT_EQ(g_recovery, (std::vector<std::pair<WParam, LParam>>{{8, 0}, {9, 13}, {10, 0}}));
  destroy_window(progress);
}

}  // namespace
