// A group of detached threads that its owner counts and waits for: the work
// a component hands off (an unpack, a report) may outlive the call that
// started it, but not the component. Any thread may call any member.
// Destruction waits for every thread the group started.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "platform/result/result.h"

namespace vq::platform {

class TaskGroup {
 public:
  TaskGroup() = default;
  ~TaskGroup() { wait_all(); }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `work` on a thread of its own, counted until it returns. An error
  // (and `work` not run) when the system gives no thread.
  [[nodiscard]] Status start(std::string name, std::function<void()> work);
  // How many of the group's threads have not returned yet.
  size_t running() const;
  // Waits until none runs; false when `limit` passed first.
  [[nodiscard]] bool wait_all(std::chrono::milliseconds limit);
  void wait_all();

 private:
  void finished();

  mutable std::mutex lock_;
  std::condition_variable idle_;
  size_t running_ = 0;
};

}  // namespace vq::platform
