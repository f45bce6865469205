// Test support of the HTTP tests: the network library loaded into the
// process's loader, settings and data folders of the test's own (trusting the
// test certificate authority), a clock that moves a step at every reading,
// and pumping the test thread's messages.
#pragma once

#include <atomic>
#include <functional>
#include <source_location>

#include "platform/clock/clock.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::http_testing {

// Loads libZelNetBase from the program folder into the process's loader
// (once); true when it is loaded.
bool LoadNetworkLibrary();

// For the test's lifetime: XDG_CONFIG_HOME and XDG_DATA_HOME point into a
// fresh folder, and the CA-bundle setting names the test authority.
class ScopedNetworkHome {
 public:
  ScopedNetworkHome();
  ~ScopedNetworkHome();
  const vq::platform::ScopedTempFolder& folder() const { return folder_; }

 private:
  vq::platform::ScopedTempFolder folder_;
};

// A clock that moves `step` forward each time it is read, so throttles see
// time pass at every call; peek() reads without moving it.
class SteppingClock final : public vq::platform::Clock {
 public:
  explicit SteppingClock(vq::platform::Nanos step) : step_(step.count()) {}
  vq::platform::Nanos now() const override { return vq::platform::Nanos{now_.fetch_add(step_) + step_}; }
  bool is_manual() const override { return false; }
  vq::platform::Nanos peek() const { return vq::platform::Nanos{now_.load()}; }

 private:
  const int64_t step_;
  mutable std::atomic<int64_t> now_{1'000'000'000};
};

// Installs a SteppingClock for one test (never freed: threads may still read
// it a moment after the test).
class ScopedSteppingClock {
 public:
  explicit ScopedSteppingClock(vq::platform::Nanos step);
  ~ScopedSteppingClock();
  const SteppingClock& clock() const { return *clock_; }

 private:
  SteppingClock* clock_;
};

// Dispatches the test thread's messages until `done` holds; after a few
// seconds the test fails naming the waiting line (pump_test_support.h).
void PumpUntil(const std::function<bool()>& done, const std::source_location& where = std::source_location::current());

}  // namespace vq::http_testing
