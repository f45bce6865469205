// Test support: how long a test waits for another thread or process before
// it fails saying what it waited for. Long enough for a loaded machine under
// the sanitizers, short enough that a broken step fails its test within
// seconds instead of hanging the run. Real time, whatever clock a test
// installs.
#pragma once

#include <chrono>

namespace vq::platform::testing {

// ThreadSanitizer runs threaded code several times slower than the other
// builds, and its stage may share two processors with nothing else.
#if defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::seconds kWaitDeadline{60};
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr std::chrono::seconds kWaitDeadline{60};
#else
inline constexpr std::chrono::seconds kWaitDeadline{15};
#endif
#else
inline constexpr std::chrono::seconds kWaitDeadline{15};
#endif

}  // namespace vq::platform::testing
