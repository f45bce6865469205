#include "mainapp/windows/process_end.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "common/log_rate_limit.h"
#include "platform/process/process_exit.h"
#include "platform/window/remote_window.h"

namespace {

std::function<void(int)>& TestEnd() {
  static std::function<void(int)> end;
  return end;
}

}  // namespace

void EndProcessNow(int exit_code) {
  if (TestEnd()) {
    TestEnd()(exit_code);
    return;
  }
  // Other processes stop finding this one's windows at once, and what a
  // tool printed on the way is not lost with the process.
  vq::win::stop_serving_remote_windows();
  LogRateLimit::WriteAllTotals();
  std::fflush(nullptr);
  vq::platform::exit_process_now(exit_code);
}

namespace {
std::atomic<bool> g_window_ends_process{true};
}  // namespace

bool MainWindowEndsProcess() { return g_window_ends_process.load(); }
void KeepProcessWhenMainWindowGoes() { g_window_ends_process.store(false); }

void SetProcessEndForTesting(std::function<void(int)> end) { TestEnd() = std::move(end); }
