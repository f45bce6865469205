#include "mainapp/scancore/host_callbacks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "common/log_capture_test_support.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_recorders_test_support.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using namespace vq::win;
using std::chrono::milliseconds;

host_fileinfo* new_record() {
  auto* r = static_cast<host_fileinfo*>(host_alloc(sizeof(host_fileinfo)));
  std::memset(r, 0, sizeof *r);
  return r;
}

class HostCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadPool::StartAllHandPumpedForTesting();
    KrLogicManager::GetInstance().SetScanRecordSink(&sink_);
  }
  void TearDown() override {
    KrLogicManager::GetInstance().SetScanRecordSink(nullptr);
    ThreadPool::StopAll();
  }
  RecordingSink sink_;
};

TEST_F(HostCallbacksTest, RecordsReachTheSinkOnTheDataQueueUnchanged) {
  struct Case {
    const char* name;
    int operation;
    const char* member;  // null: nobody gets it
    int status;          // what the sink sees
  };
  const Case cases[] = {
      {"insert folder", data_insert_folder, "InsertFolder", 4},
      {"update folder", data_update_folder, "UpdateFolder", 4},
      {"insert file", data_insert_file, "InsertFile", 4},
      {"file found by the deep scan", data_insert_found_file, "InsertFoundFile", -1},
      {"update file", data_update_file, "UpdateFile", 4},
      {"an operation nobody knows is freed", 3, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.records.clear();
    host_fileinfo* record = new_record();
    EXPECT_EQ(host_data(c.operation, 4, record), 1);
    EXPECT_TRUE(sink_.records.empty());  // nothing on the engine's thread
    ThreadPool::RunPendingTasksForTesting(ThreadSlot::Data);
    if (!c.member) {
      EXPECT_TRUE(sink_.records.empty());
      continue;
    }
    ASSERT_EQ(sink_.records.size(), 1u);
    EXPECT_EQ(sink_.records[0].member, c.member);
    EXPECT_EQ(sink_.records[0].status, c.status);
    EXPECT_EQ(sink_.records[0].record.get(), record);  // handed over, not copied
  }
}

// Without a sink, or with the queues gone, records are freed unread (the
// leak check of the sanitizer build would catch one that is not).
TEST_F(HostCallbacksTest, RecordsNobodyTakesAreFreed) {
  KrLogicManager::GetInstance().SetScanRecordSink(nullptr);
  EXPECT_EQ(host_data(data_insert_file, 0, new_record()), 1);
  ThreadPool::RunPendingTasksForTesting(ThreadSlot::Data);
  EXPECT_EQ(host_data(data_insert_file, 0, new_record()), 1);  // queued when the queues stop
  ThreadPool::StopAll();
  EXPECT_EQ(host_data(data_insert_folder, 0, new_record()), 1);  // after the stop
  EXPECT_EQ(host_data(data_insert_file, 0, nullptr), 1);
}

std::vector<Nanos> g_arrivals;
LResult record_arrivals(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_SCAN_DATA_ARRIVED)
    g_arrivals.push_back(current_clock().now());
  return def_window_proc(hwnd, message, wparam, lparam);
}

TEST_F(HostCallbacksTest, TheMainWindowHearsOfNewDataAtMostOncePerSecond) {
  HeadlessDesktop desktop;
  register_class(WndClass{0, record_arrivals, {}, u"ArrivalRecorder"});
  VaultiqMainApp::GetInstance().SetMainHwnd(
      create_window_ex(0, u"ArrivalRecorder", u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr));
  ResetDataArrivalForTesting();
  g_arrivals.clear();
  struct Step {
    const char* name;
    int advance_ms;
    bool announced;
  };
  const Step steps[] = {
      {"the first data of the process", 0, true}, {"999 ms later", 999, false}, {"1000 ms after the last", 1, false},
      {"1001 ms after the last", 1, true},        {"at once again", 0, false},  {"1001 ms later", 1001, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    desktop.advance(milliseconds(s.advance_ms));
    const size_t before = g_arrivals.size();
    host_data(data_insert_file, 0, new_record());
    EXPECT_EQ(g_arrivals.size() > before, s.announced);
  }
  VaultiqMainApp::GetInstance().SetMainHwnd(Hwnd{});
}

TEST_F(HostCallbacksTest, EventsGoToTheRelayAndErrorsToTheLog) {
  RecordingRelay relay;
  host_notify(2, 0.0f);  // no relay yet: nowhere
  KrLogicManager::GetInstance().SetScanEventRelay(&relay);
  host_notify(4, 37.5f);
  host_notify(9, 13.0f);
  KrLogicManager::GetInstance().SetScanEventRelay(nullptr);
  const std::vector<std::pair<int, float>> expected = {{4, 37.5f}, {9, 13.0f}};
  EXPECT_EQ(relay.Events(), expected);

  const size_t mark = vq::testing::LogCapture::Mark();
  host_error(7);
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"host_error", u"7"));
}

}  // namespace
