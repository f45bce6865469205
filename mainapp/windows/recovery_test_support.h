// Test support for the recovery windows: a process-wide user-data folder
// (the history database is opened once per process) with the previewer
// stand-in, and a deadline for code that runs a modal loop.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"

// recv_progress_tips_wnd.h's, in the window library every user of this
// header links (the header itself needs the UI framework's include folder).
uint64_t ProgressTextsShownForTesting();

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
// returned `deadline` after a recovery's labels last got new texts (or after
// the start, without any), a WM_QUIT ends its loop and the test fails naming
// `what`. A run that goes on, however slowly, is waited for.
inline void RunModalWithDeadline(const std::function<void()>& modal, const std::string& what,
                                 std::chrono::seconds deadline = std::chrono::seconds(60)) {
  const uint32_t thread = vq::win::get_current_thread_id();
  std::mutex mutex;
  std::condition_variable wake;
  bool finished = false;
  std::atomic<bool> expired{false};
  std::thread watchdog([&] {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex);
    uint64_t shown = ProgressTextsShownForTesting();
    Clock::time_point last_progress = Clock::now();
    while (!wake.wait_for(lock, std::chrono::seconds(1), [&] { return finished; })) {
      if (const uint64_t now_shown = ProgressTextsShownForTesting(); now_shown != shown) {
        shown = now_shown;
        last_progress = Clock::now();
      } else if (Clock::now() - last_progress >= deadline) {
        expired = true;
        vq::win::post_thread_message(thread, vq::win::WM_QUIT, 0, 0);
        return;
      }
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
    ADD_FAILURE() << "waited " << deadline.count() << " s without progress for " << what;
    // The quit the loop posted again is this test's own.
    vq::win::Msg m;
    while (vq::win::peek_message(&m, vq::win::Hwnd{}, vq::win::WM_QUIT, vq::win::WM_QUIT, vq::win::PM_REMOVE)) {
    }
  }
}

}  // namespace vq::testing
