// scanpipe: runs one scan through the main program's pipeline - the scan
// driver on the SCAN thread, libKr.so, the result tree on the DATA thread -
// with a headless main window on this thread that hands the states to the
// state hub and answers the deep-scan question, then times the result
// queries. Devices come from VQ_DEVICE_MAP, as for the program.
//
//   scanpipe [--deep] volume D:\            the whole volume D
//   scanpipe [--deep] path D:\Docs          one folder (D:\ for all of it)
//   scanpipe [--deep] recycle D [E ...]     the recycle bins of the volumes
//   scanpipe [--deep] disk N START END NAME a region of PhysicalDriveN
//   --search TEXT, --extension .EXT         the queries to time (defaults
//                                           "file" and the most common one)
//   --no-queries                            the scan and the totals only
//
// Prints one JSON object per line: each state the main window hears, the
// driver's result, the trees, the model's totals, and each query's time
// (times with every digit the clock gives: the benchmark compares them).
// Exit code: 0 when the driver returned 0, 1 otherwise, 2 for bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_state.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using namespace vq::win;
using Steady = std::chrono::steady_clock;

constexpr uint32_t kDone = WM_APP + 1;

struct Options {
  bool deep = false;
  bool queries = true;
  std::vector<std::string> scan;  // the kind and its arguments
  std::u16string search = u"file";
  std::u16string extension;
};

bool g_deep = false;
Steady::time_point g_start;

double ms_since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

LResult main_window_proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_SCAN_STATE_CHANGED) {
    const int state = static_cast<int>(wparam);
    std::printf("{\"state\":%d,\"name\":\"%s\",\"ms\":%.6f}\n", state, vq::text::to_utf8(ScanStateName(state)).c_str(),
                ms_since(g_start));
    GlobalStateManager::GetInstance().SetScanState(state);
    if (state == ScanState_ScanFinish) {  // the deep-scan question is open
      KrLogicManager::GetInstance().SetDeepScan(g_deep);
      KrLogicManager::GetInstance().SignalDeepScanDecision();
    }
    return 0;
  }
  if (message == WM_SCAN_DATA_ARRIVED)
    return 0;
  return def_window_proc(hwnd, message, wparam, lparam);
}

// Serves the main window until kDone arrives.
void pump_until_done() {
  Msg msg;
  while (get_message(&msg, Hwnd{}, 0, 0) > 0) {
    dispatch_message(&msg);
    if (msg.message == kDone)
      return;
  }
}

// Runs `task` on DATA, then tells the main window; `task` goes behind
// everything already queued there.
void post_to_data(std::function<void()> task) {
  const Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
  ThreadPool::PostTask(ThreadSlot::Data, [task = std::move(task), main] {
    task();
    post_message(main, kDone, 0, 0);
  });
}

std::function<int()> make_driver(const std::vector<std::string>& scan) {
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  const std::string& kind = scan[0];
  if (kind == "volume" && scan.size() == 2)
    return [&bridge, path = vq::text::from_utf8(scan[1])] { return bridge.ScanRecvWithVolume(path); };
  if (kind == "path" && scan.size() == 2)
    return [&bridge, path = vq::text::from_utf8(scan[1])] { return bridge.ScanRecvWithPath(path); };
  if (kind == "recycle" && scan.size() >= 2) {
    std::vector<KrLogicManager::RecycleVolume> volumes;
    for (size_t i = 1; i < scan.size(); ++i)
      volumes.push_back({4, vq::text::from_utf8(scan[i])});
    return [&bridge, volumes] { return bridge.ScanRecycleBins(volumes); };
  }
  if (kind == "disk" && scan.size() == 5) {
    const int disk = std::atoi(scan[1].c_str());
    const uint64_t start = std::strtoull(scan[2].c_str(), nullptr, 0);
    const uint64_t end = std::strtoull(scan[3].c_str(), nullptr, 0);
    return [&bridge, disk, start, end, name = vq::text::from_utf8(scan[4])] {
      return bridge.ScanRecvWithDisk(disk, start, end, name);
    };
  }
  return nullptr;
}

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--deep")
      options->deep = true;
    else if (arg == "--no-queries")
      options->queries = false;
    else if (arg == "--search" && i + 1 < argc)
      options->search = vq::text::from_utf8(argv[++i]);
    else if (arg == "--extension" && i + 1 < argc)
      options->extension = vq::text::from_utf8(argv[++i]);
    else
      options->scan.push_back(arg);
  }
  return !options->scan.empty();
}

void print_totals(DataThreadManager& data) {
  for (uintptr_t volume : data.GetOpenContexts()) {
    const MultiwayTree* tree = data.GetTree(volume);
    std::printf("{\"tree\":\"%s\",\"folder_nodes\":%zu,\"files\":%d}\n",
                vq::text::to_utf8(tree->Root()->data->own_name).c_str(), tree->NodeCount() - 6,
                data.GetFileCount(tree->Root()->key));
  }
  std::printf("{\"files\":%zu,\"bytes\":%llu,\"extensions\":%zu}\n", data.GetFilesCount(),
              static_cast<unsigned long long>(data.GetAllFilesSize()), data.GetExtensions().size());
}

// Times the queries a result page makes of a whole tree.
void time_queries(DataThreadManager& data, std::u16string extension, const std::u16string& search) {
  if (extension.empty()) {
    uint32_t most = 0;
    for (const auto& [ext, count] : data.SelectExtensionCounts()) {
      if (count > most) {
        most = count;
        extension = ext;
      }
    }
  }
  const uintptr_t volume = data.GetFirstOpenCtx();
  struct Query {
    const char* name;
    std::function<size_t()> run;
  };
  const Query queries[] = {
      {"extension", [&] { return data.SelectFilesWhereExtensionEqualAndSort(extension, kSortNone).size(); }},
      {"search", [&] { return data.SearchFiles(search, kSortNone).size(); }},
      {"sort_all_by_size", [&] { return data.SearchFiles(u"", kSortLargestFirst).size(); }},
      {"sort_all_by_time", [&] { return data.SearchFiles(u"", kSortNewestFirst).size(); }},
      {"volume_folders",
       [&] {
         return data.SelectFoldersWhereFolderEqualAndSort({volume, 0, volume}, 3).size();
       }},
  };
  for (const Query& q : queries) {
    const Steady::time_point start = Steady::now();
    const size_t rows = q.run();
    std::printf("{\"query\":\"%s\",\"rows\":%zu,\"ms\":%.6f}\n", q.name, rows, ms_since(start));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::function<int()> driver;
  if (!parse(argc, argv, &options) || !(driver = make_driver(options.scan))) {
    std::fprintf(stderr,
                 "usage: scanpipe [--deep] [--no-queries] [--search TEXT] [--extension .EXT] "
                 "volume D:\\ | path D:\\folder | recycle D... | disk N START END NAME\n");
    return 2;
  }
  g_deep = options.deep;
  HeadlessConfig config;
  config.manual_clock = false;
  HeadlessDesktop desktop(config);
  register_class(WndClass{0, main_window_proc, {}, kMainWindowClass});
  VaultiqMainApp::GetInstance().SetMainHwnd(
      create_window_ex(0, kMainWindowClass, u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr));
  ThreadPool::StartAll();
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  const int loaded = bridge.InitKrLogic();
  if (loaded != KrLogicManager::kEngineLoaded) {
    std::fprintf(stderr, "scanpipe: the engine did not load (%d)\n", loaded);
    ThreadPool::StopAll();
    return 1;
  }
  DataThreadManager& data = DataThreadManager::GetInstance();
  bridge.SetScanRecordSink(&data);
  bridge.SetScanEventRelay(&ScanProgressRelay::GetInstance());

  g_start = Steady::now();
  int result = -1;
  ThreadPool::PostTask(ThreadSlot::Scan, [&result, driver] {
    result = driver();
    post_to_data([] {});  // behind the scan's last record and event
  });
  pump_until_done();
  std::printf("{\"result\":%d,\"ms\":%.1f}\n", result, ms_since(g_start));
  post_to_data([&] {
    print_totals(data);
    if (options.queries)
      time_queries(data, options.extension, options.search);
    data.DeleteAllData(false);
  });
  pump_until_done();
  ThreadPool::StopAll();
  return result == 0 ? 0 : 1;
}
