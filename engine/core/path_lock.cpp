#include "engine/core/path_lock.h"

namespace kr {

void path_lock::lock() {
  std::unique_lock guard(mutex_);
  gate_.wait(guard, [this] { return !writer_; });
  writer_ = true;
  drain_.wait(guard, [this] { return readers_ == 0; });
}

void path_lock::unlock() {
  {
    std::lock_guard guard(mutex_);
    writer_ = false;
  }
  gate_.notify_all();
}

void path_lock::lock_shared() {
  std::unique_lock guard(mutex_);
  gate_.wait(guard, [this] { return !writer_ && readers_ != UINT32_MAX; });
  ++readers_;
}

void path_lock::unlock_shared() {
  bool wake_writer = false;
  bool wake_gate = false;
  {
    std::lock_guard guard(mutex_);
    bool was_full = readers_ == UINT32_MAX;
    --readers_;
    wake_writer = writer_ && readers_ == 0;
    wake_gate = !writer_ && was_full;
  }
  if (wake_writer)
    drain_.notify_one();
  if (wake_gate)
    gate_.notify_all();
}

bool path_lock::writer_pending_for_testing() {
  std::lock_guard guard(mutex_);
  return writer_;
}

}  // namespace kr
