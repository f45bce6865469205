#include "mainapp/scancore/deep_scan_latch.h"

void DeepScanLatch::Arm() {
  std::lock_guard lock(lock_);
  answered_ = false;
  stopped_ = false;
}

void DeepScanLatch::Answer() {
  std::lock_guard lock(lock_);
  answered_ = true;
  changed_.notify_all();
}

void DeepScanLatch::Stop() {
  std::lock_guard lock(lock_);
  stopped_ = true;
  changed_.notify_all();
}

void DeepScanLatch::ShutDown() {
  std::lock_guard lock(lock_);
  shut_down_ = true;
  changed_.notify_all();
}

DeepScanLatch::Release DeepScanLatch::Wait() {
  std::unique_lock lock(lock_);
  ++waits_begun_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return answered_ || stopped_ || shut_down_; });
  if (shut_down_)
    return Release::shut_down;
  if (stopped_)
    return Release::stopped;
  answered_ = false;
  return Release::answered;
}

uint64_t DeepScanLatch::WaitsBegunForTesting() {
  std::lock_guard lock(lock_);
  return waits_begun_;
}

void DeepScanLatch::WaitUntilWaitsBegunForTesting(uint64_t count) {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [this, count] { return waits_begun_ >= count; });
}

void DeepScanLatch::ReviveForTesting() {
  std::lock_guard lock(lock_);
  shut_down_ = false;
}
