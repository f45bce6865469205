// zuruva_wheel_bench [--rows N] [--notches N] [--seconds S]
// Shows a virtual list of N rows 44 high (1 000 000 by default) in a window
// 400 x 600 at (0, 0) of the X display ($DISPLAY), prints "ready" once it
// has painted, and measures while another program turns the wheel over it
// (zuruva_wheel_driver): the CPU time of the UI thread from the first notch
// until the given notches (400 by default) have arrived and the thread has
// been idle for 300 ms, divided by the notches, and the time of each frame
// (a WM_PAINT handled). Gives up after S seconds (60). Prints one line.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"
#include "platform/window/x11/x11_desktop.h"
#include "zuruva.h"
#include "zuruva/core/tinywin.h"
#include "zuruva/testing/row_source.h"
#include "zuruva/testing/skin_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vq::win;

constexpr const char16_t* kLayout =
    u"<Window size='400,600' shadowattached='0'><VBox bkcolor='tc_white'>"
    u"<VirtualVListBox name='rows' itemheight='44' vscrollbar='1'/></VBox></Window>";

struct Options {
  long rows = 1000000;
  long notches = 400;
  long seconds = 60;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    char* end = nullptr;
    const long v = std::strtol(argv[i + 1], &end, 10);
    if (*end != '\0' || v < 1 || v > 20000000)
      return false;
    if (a == "--rows")
      o.rows = v;
    else if (a == "--notches")
      o.notches = v;
    else if (a == "--seconds")
      o.seconds = v;
    else
      return false;
  }
  return argc % 2 == 1;
}

double ThreadCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

struct Run {
  long notches = 0;
  long wheel_messages = 0;
  std::vector<double> frames_ms;
  double cpu_ms = 0;
  bool timed_out = false;
};

// The thread's own loop: it counts the notches, times the paints and ends
// once the wheel has been still long enough.
Run Measure(Hwnd hwnd, const Options& o) {
  Run run;
  constexpr uintptr_t kTick = 1;
  set_timer(hwnd, kTick, 50, nullptr);
  const auto give_up = Clock::now() + std::chrono::seconds(o.seconds);
  auto last_input = Clock::now();
  double cpu_start = 0;
  Msg msg;
  while (get_message(&msg, Hwnd{}, 0, 0) > 0) {
    const auto now = Clock::now();
    if (msg.message == WM_MOUSEWHEEL) {
      if (run.notches == 0)
        cpu_start = ThreadCpuMs();
      run.notches += std::abs(get_wheel_delta_wparam(msg.wparam)) / 120;
      ++run.wheel_messages;
      last_input = now;
    }
    if (msg.message == WM_TIMER && msg.wparam == kTick) {
      const bool done = run.notches >= o.notches && now - last_input > std::chrono::milliseconds(300);
      run.timed_out = now > give_up;
      if (done || run.timed_out)
        break;
      continue;
    }
    translate_message(&msg);
    if (msg.message == WM_PAINT && run.notches > 0) {
      const auto start = Clock::now();
      dispatch_message(&msg);
      run.frames_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    } else {
      dispatch_message(&msg);
    }
  }
  run.cpu_ms = ThreadCpuMs() - cpu_start;
  kill_timer(hwnd, kTick);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: zuruva_wheel_bench [--rows N] [--notches N] [--seconds S]\n");
    return 2;
  }
  std::string why;
  auto desk = x11::X11Desktop::open(x11::X11Config{}, &why);
  if (!desk) {
    std::fprintf(stderr, "zuruva_wheel_bench: no X display: %s\n", why.c_str());
    return 1;
  }
  zuruva::testing::StartTestSkinOnInstalledDesktop();
  int result = 0;
  {
    zuruva::tinywin sink;
    zuruva::testing::RowSource rows(sink, u"rows", o.rows);
    const Rect place{0, 0, 0, 0};
    const Hwnd hwnd =
        zuruva::CreateWindowFromXml(u"", kLayout, &sink, Hwnd{}, u"zuruva wheel bench", WS_POPUP, 0, &place);
    if (!hwnd) {
      std::fprintf(stderr, "zuruva_wheel_bench: no window\n");
      result = 1;
    } else {
      show_window(hwnd, SW_SHOW);
      if (auto* list = dynamic_cast<zuruva::IVirtualListBox*>(
              reinterpret_cast<zuruva::Window*>(get_window_long_ptr(hwnd, GWL_USERDATA))->FindControl(u"rows")))
        list->Refresh(-1);
      desk->pump_until_idle();
      std::printf("ready\n");
      std::fflush(stdout);
      const Run run = Measure(hwnd, o);
      const double notches = static_cast<double>(std::max(run.notches, 1L));
      double mean = 0;
      double max = 0;
      for (double f : run.frames_ms) {
        mean += f / static_cast<double>(run.frames_ms.size());
        max = std::max(max, f);
      }
      std::printf("zuruva   rows=%-8ld notches=%-4ld wheel_msgs=%-4ld frames=%-4zu ", o.rows, run.notches,
                  run.wheel_messages, run.frames_ms.size());
      // Every digit the clocks give: the script compares these figures.
      std::printf("cpu_ms_per_notch=%.9f frame_mean_ms=%.6f frame_max_ms=%.6f%s\n", run.cpu_ms / notches, mean, max,
                  run.timed_out ? " (timed out)" : "");
      result = run.timed_out ? 1 : 0;
      destroy_window(hwnd);
      desk->pump_until_idle();
    }
  }
  zuruva::testing::StopTestSkinOnInstalledDesktop();
  return result;
}
