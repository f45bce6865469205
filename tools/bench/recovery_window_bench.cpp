// The recovery progress window's throughput: IMAGE mapped as C, a quick
// scan through the scan core, then the files named "file_NNNNNN.txt" with
// NNNNNN a multiple of ten (the deleted tenth of ntfs-bench-image.sh's
// images) recovered through the window, keeping their structure, into OUT.
// Prints one line "files N seconds S files_per_second F open O recovery R
// history H cpu C ui U recv V": the window's run alone, from its creation
// to its close, and its three phases (opening until the first file's texts,
// the files until the last file's, then the history rows, the previewer and
// the close); then the processor seconds the run took in the whole process,
// on the UI thread and on RECV.
//   recovery_window_bench IMAGE OUT
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/scan_window_test_support.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/pump_test_support.h"

namespace {

constexpr std::chrono::minutes kDeadline{10};

bool IsDeletedBenchFile(const std::u16string& name) {
  // "file_%06d.txt" with the number a multiple of ten.
  return name.size() == 15 && name.compare(0, 5, u"file_") == 0 && name.compare(11, 4, u".txt") == 0 &&
         name[10] == u'0';
}

// Runs `task` on DATA and pumps the UI thread until it is done.
void OnData(const std::function<void()>& task) {
  std::atomic<bool> done{false};
  const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
  ThreadPool::PostTask(ThreadSlot::Data, [&, main] {
    task();
    done = true;
    vq::win::post_message(main, vq::win::WM_NULL, 0, 0);
  });
  vq::win::testing::PumpMessagesUntil([&] { return done.load(); }, "a DATA task",
                                      std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));
}

double Seconds(const rusage& usage) {
  const auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

double ProcessorSeconds(int who) {
  rusage usage{};
  return getrusage(who, &usage) == 0 ? Seconds(usage) : 0;
}

// User and system time of this process's thread named `name`, from /proc
// (clock ticks); 0 when there is none.
double ThreadProcessorSeconds(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name)
      continue;
    std::string stat;
    std::getline(std::ifstream(task.path() / "stat"), stat);
    // The fields after the parenthesised name: state is the first, utime
    // and stime the 12th and 13th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i >= 12)
        ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return 0;
}

struct ProcessorTimes {
  double process = ProcessorSeconds(RUSAGE_SELF);
  double ui = ProcessorSeconds(RUSAGE_THREAD);
  double recv = ThreadProcessorSeconds("RECV Thread");
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: recovery_window_bench IMAGE OUT\n");
    return 2;
  }
  (void)vq::testing::RecoveryTestDataHome();
  vq::testing::ProductSkinSession skin(0);
  ScanTestMainWindow window;
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  DataThreadManager& data = DataThreadManager::GetInstance();
  if (bridge.InitKrLogic() != KrLogicManager::kEngineLoaded) {
    fprintf(stderr, "recovery_window_bench: the engine did not load\n");
    return 1;
  }
  bridge.SetScanRecordSink(&data);
  bridge.SetScanEventRelay(&ScanProgressRelay::GetInstance());
  window.on_state = [](int state) {
    if (state == ScanState_ScanFinish)
      AnswerDeepScan(false);
  };
  ThreadPool::StartAll();
  GlobalStateManager::GetInstance().SetGoHome(false);
  setenv("VQ_DEVICE_MAP", (std::string("C=") + argv[1]).c_str(), 1);

  int scan = -1;
  std::atomic<bool> scanned{false};
  ThreadPool::PostTask(ThreadSlot::Scan, [&] {
    scan = bridge.ScanRecvWithVolume(u"C:\\");
    scanned = true;
    vq::win::post_message(VaultiqMainApp::GetInstance().GetMainHwnd(), vq::win::WM_NULL, 0, 0);
  });
  vq::win::testing::PumpMessagesUntil([&] { return scanned.load(); }, "the scan",
                                      std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));
  UIItemList rows;
  OnData([&] {
    for (const auto& row : data.SearchFiles(u"", 0)) {
      if (IsDeletedBenchFile(row->Name()))
        rows.push_back(row);
    }
  });
  if (scan != KrLogicManager::kPathScanDone || rows.empty()) {
    fprintf(stderr, "recovery_window_bench: scan answered %d with %zu files\n", scan, rows.size());
    return 1;
  }

  GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
  const std::u16string destination = vq::text::from_utf8(argv[2]) + u"/Zel Recovery20260101000000/";
  // The labels get the first file's texts as the run starts and the last
  // file's as it starts: what lies before is the window's opening, what
  // follows (one file apart) the history and the close.
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first_texts;
  Clock::time_point last_texts;
  SetProgressTextsObserverForTesting([&](const std::u16string&, const std::u16string&) {
    last_texts = Clock::now();
    if (!first_texts)
      first_texts = last_texts;
  });
  const ProcessorTimes before;
  const auto start = Clock::now();
  vq::testing::RunModalWithDeadline([&] { ShowRecvProgressTips(window.hwnd(), destination, rows); }, "the recovery run",
                                    kDeadline);
  const auto end = Clock::now();
  const ProcessorTimes after;
  SetProgressTextsObserverForTesting(nullptr);
  const auto span = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  const double seconds = span(start, end);
  const Clock::time_point opened = first_texts.value_or(start);
  printf(
      "files %zu seconds %.3f files_per_second %.1f open %.3f recovery %.3f history %.3f cpu %.2f ui %.2f recv %.2f\n",
      rows.size(), seconds, static_cast<double>(rows.size()) / seconds, span(start, opened), span(opened, last_texts),
      span(last_texts, end), after.process - before.process, after.ui - before.ui, after.recv - before.recv);

  OnData([&] { data.DeleteAllData(false); });
  ThreadPool::StopAll();
  bridge.SetScanRecordSink(nullptr);
  bridge.SetScanEventRelay(nullptr);
  return 0;
}
