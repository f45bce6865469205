#include "platform/thread/task_group.h"

#include <utility>

#include "platform/thread/thread.h"

namespace vq::platform {

Status TaskGroup::start(std::string name, std::function<void()> work) {
  {
    std::lock_guard lock(lock_);
    ++running_;
  }
  Status started = start_detached(std::move(name), [this, work = std::move(work)] {
    work();
    finished();
  });
  if (!started)
    finished();
  return started;
}

void TaskGroup::finished() {
  // Notified under the lock: a waiter that sees zero may destroy the group
  // at once, so nothing may touch it after the lock is given up.
  std::lock_guard lock(lock_);
  if (--running_ == 0)
    idle_.notify_all();
}

size_t TaskGroup::running() const {
  std::lock_guard lock(lock_);
  return running_;
}

bool TaskGroup::wait_all(std::chrono::milliseconds limit) {
  std::unique_lock lock(lock_);
  return idle_.wait_for(lock, limit, [this] { return running_ == 0; });
}

void TaskGroup::wait_all() {
  std::unique_lock lock(lock_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace vq::platform
