#include "platform/process/exit_deadline.h"

#include <system_error>
#include <utility>

#include "platform/process/process_exit.h"

namespace vq::platform {

ExitDeadline::ExitDeadline(std::chrono::milliseconds after, int exit_code, std::function<void()> before_exit) {
  const auto end = std::chrono::steady_clock::now() + after;
  try {
    watch_ = Thread("exit deadline", [this, end, exit_code, before_exit = std::move(before_exit)] {
      std::unique_lock lock(mutex_);
      if (dropped_.wait_until(lock, end, [this] { return dropping_; }))
        return;
      if (before_exit)
        before_exit();
      exit_process_now(exit_code);
    });
  } catch (const std::system_error&) {
    // Not armed: the owner's work runs without a deadline.
  }
}

ExitDeadline::~ExitDeadline() {
  {
    std::lock_guard lock(mutex_);
    dropping_ = true;
  }
  dropped_.notify_all();
  if (watch_.joinable())
    watch_.join();
}

}  // namespace vq::platform
