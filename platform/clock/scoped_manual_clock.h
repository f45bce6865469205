// Test support: installs a fresh ManualClock for one test and puts the system
// clock back afterwards. Threads that keep running between tests (the poll
// waiter, the multimedia timer) may be reading the clock as the test ends;
// set_clock waits for those reads, so the clock goes with the test.
#pragma once

#include "platform/clock/clock.h"

namespace vq::platform {

class ScopedManualClock {
 public:
  explicit ScopedManualClock(Nanos start) : clock_(start) { set_clock(&clock_); }
  ~ScopedManualClock() { set_clock(nullptr); }
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;

  ManualClock& clock() const { return clock_; }
  Nanos now() const { return clock_.now(); }
  void advance(Nanos delta) const { clock_.advance(delta); }

 private:
  mutable ManualClock clock_;
};

}  // namespace vq::platform
