// Test support: how long a test waits for another thread or process before
// it fails saying what it waited for. Long enough for a loaded machine under
// the sanitizers, short enough that a broken step fails its test within
// seconds instead of hanging the run. Real time, whatever clock a test
// installs.
#pragma once

#include <chrono>

namespace vq::platform::testing {

inline constexpr std::chrono::seconds kWaitDeadline{15};

}  // namespace vq::platform::testing
