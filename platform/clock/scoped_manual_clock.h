// Test support: installs a fresh ManualClock for one test and puts the system
// clock back afterwards. Threads that keep running between tests (the poll
// waiter, the multimedia timer) may have read the clock just before it was
// replaced and call it a moment later, so the clocks are never freed; they
// stay reachable until the process ends.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock/clock.h"

namespace vq::platform {

class ScopedManualClock {
 public:
  explicit ScopedManualClock(Nanos start) {
    static std::mutex mu;
    static auto* kept = new std::vector<std::unique_ptr<ManualClock>>;
    std::lock_guard lock(mu);
    kept->push_back(std::make_unique<ManualClock>(start));
    clock_ = kept->back().get();
    set_clock(clock_);
  }
  ~ScopedManualClock() { set_clock(nullptr); }
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;

  ManualClock& clock() const { return *clock_; }
  Nanos now() const { return clock_->now(); }
  void advance(Nanos delta) const { clock_->advance(delta); }

 private:
  ManualClock* clock_;
};

}  // namespace vq::platform
