// ExitDeadline: ends the process at once (exit_process_now) when it is still
// running some time from now, unless the deadline is dropped first. For the
// work a process does on its way out that may hang or take far too long (a
// library's teardown on a loaded machine): the process ends anyway, and
// promptly.
//
//   vq::platform::ExitDeadline deadline(std::chrono::seconds(5), 0, [] { log_why(); });
//   tear_down();  // the process ends here if this takes more than 5 s
//
// The deadline runs on a thread of its own; `before_exit` runs there, just
// before the process ends, so it may only do what is safe while the owner's
// thread is still busy (write a log line). Dropping the deadline (its
// destructor) waits for that thread, which has nothing left to do by then.
// When the system gives no thread, armed() is false and nothing ends the
// process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/thread/thread.h"

namespace vq::platform {

class ExitDeadline {
 public:
  ExitDeadline(std::chrono::milliseconds after, int exit_code, std::function<void()> before_exit);
  ~ExitDeadline();
  ExitDeadline(const ExitDeadline&) = delete;
  ExitDeadline& operator=(const ExitDeadline&) = delete;

  bool armed() const { return watch_.joinable(); }

 private:
  std::mutex mutex_;
  std::condition_variable dropped_;
  bool dropping_ = false;
  Thread watch_;
};

}  // namespace vq::platform
