// Handles a thread can wait on, in place of the kernel's waitable objects:
// a Linux descriptor that polls readable while the object is signalled (an
// eventfd for events, a pidfd for processes). A WaitHandle does not own its
// descriptor; whoever made it keeps it open until every wait on it has ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/result/result.h"

namespace vq::platform {

inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_TIMEOUT = 258;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;

struct WaitHandle {
  int fd = -1;
  // A successful wait consumes the signal (an auto-reset event), so of several
  // waiters on one signal exactly one is released.
  bool auto_reset = false;

  bool valid() const { return fd >= 0; }
};

// Takes the signal of an auto-reset handle that polled readable; false when
// another waiter took it first. Handles that are not auto-reset keep their
// signal and always answer true.
[[nodiscard]] bool consume_signal(WaitHandle handle);

// WAIT_OBJECT_0 when the handle is signalled within the time-out (none: no
// limit; the time-out is real time), WAIT_TIMEOUT, or WAIT_FAILED for an
// invalid or closed descriptor.
uint32_t wait_for_single_object(WaitHandle handle, std::optional<std::chrono::milliseconds> timeout);

// Waits, without a time-out, until at least one of the descriptors can be
// read, has hung up or has failed; which of them have. An error when the
// wait itself fails.
[[nodiscard]] Result<std::vector<bool>> wait_for_readable(std::span<const int> fds);

}  // namespace vq::platform
