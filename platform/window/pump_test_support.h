// Test support: serving the test thread's messages while waiting for work
// of other threads, with a deadline, so that a broken step fails its test
// saying what it waited for instead of hanging the run.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>

#include "platform/clock/wait_deadline_test_support.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"

namespace vq::win::testing {

using vq::platform::testing::kWaitDeadline;

// Where a waiting test stands, for its failure message.
inline std::string DescribeCaller(const std::source_location& where) {
  std::string file = where.file_name();
  return file.substr(file.rfind('/') + 1) + ":" + std::to_string(where.line());
}

// Dispatches the calling thread's messages until `done` holds (true). At
// the deadline the test fails naming `what` and false is returned; a
// WM_QUIT ends the wait too (false, no failure).
inline bool PumpMessagesUntil(const std::function<bool()>& done, const std::string& what,
                              std::chrono::milliseconds deadline = kWaitDeadline) {
  if (done())
    return true;
  const uint32_t thread = get_current_thread_id();
  std::mutex mutex;
  std::condition_variable wake;
  bool finished = false;
  std::atomic<bool> expired{false};
  // get_message waits without a timeout: at the deadline a WM_NULL wakes it.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!wake.wait_for(lock, deadline, [&] { return finished; })) {
      expired = true;
      post_thread_message(thread, WM_NULL, 0, 0);
    }
  });
  bool ok = false;
  Msg m;
  while (!(ok = done()) && !expired && get_message(&m, Hwnd{}, 0, 0) > 0)
    dispatch_message(&m);
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  wake.notify_one();
  watchdog.join();
  if (!ok && expired)
    ADD_FAILURE() << "waited " << deadline.count() << " ms for " << what;
  return ok;
}

// The same, naming the waiting line of the test.
inline bool PumpUntil(const std::function<bool()>& done,
                      const std::source_location& where = std::source_location::current()) {
  return PumpMessagesUntil(done, "the condition at " + DescribeCaller(where));
}

}  // namespace vq::win::testing
