// Test support for the recovery windows: a process-wide user-data folder
// (the history database is opened once per process) with the previewer
// stand-in, and a deadline for code that runs a modal loop.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"

namespace vq::testing {

// Where this test process keeps its user data ("XDG_DATA_HOME") and where
// the previewer stand-in notes its starts (runs.log); set up once.
const std::string& RecoveryTestDataHome();
const std::string& RecoveryTestGlanceDir();
// The previewer stand-in's starts so far, one JSON text each.
std::vector<std::string> GlanceRuns();
// Waits (10 s at most: another process) until more than `before` starts
// are noted; the last one, empty when none came.
std::string NextGlanceRun(size_t before);

// A clock that moves a second on at each reading: with it every update of
// the progress window's labels is due at once.
inline std::function<std::chrono::steady_clock::time_point()> SteppingClock() {
  return [now = std::chrono::steady_clock::time_point()]() mutable { return now += std::chrono::seconds(1); };
}

// Runs `modal` (which runs a modal loop on this thread); when it has not
// returned after `deadline`, a WM_QUIT ends its loop and the test fails
// naming `what`.
inline void RunModalWithDeadline(const std::function<void()>& modal, const std::string& what,
                                 std::chrono::seconds deadline = std::chrono::seconds(60)) {
  const uint32_t thread = vq::win::get_current_thread_id();
  std::mutex mutex;
  std::condition_variable wake;
  bool finished = false;
  std::atomic<bool> expired{false};
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!wake.wait_for(lock, deadline, [&] { return finished; })) {
      expired = true;
      vq::win::post_thread_message(thread, vq::win::WM_QUIT, 0, 0);
    }
  });
  modal();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  wake.notify_one();
  watchdog.join();
  if (expired) {
    ADD_FAILURE() << "waited " << deadline.count() << " s for " << what;
    // The quit the loop posted again is this test's own.
    vq::win::Msg m;
    while (vq::win::peek_message(&m, vq::win::Hwnd{}, vq::win::WM_QUIT, vq::win::WM_QUIT, vq::win::PM_REMOVE)) {
    }
  }
}

}  // namespace vq::testing
