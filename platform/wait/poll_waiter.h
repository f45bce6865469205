// One waiter thread for the whole process, in place of registered waits,
// timer-queue timers and the I/O completion threads: an epoll reactor over
// an eventfd (its own wake-up) and the descriptors of every registered wait,
// which keeps their deadlines on the process clock.
//
// A registration fires once and is then forgotten: with Signalled when its
// descriptor became ready (an auto-reset handle's signal is consumed, so two
// waits on one auto-reset event are released by two signals), TimedOut when
// its deadline passed first (a registration without a descriptor is a
// timer), or Failed when the descriptor is not open. The callback gets the
// poll events seen (POLLERR and POLLHUP always count), so I/O code registers
// a descriptor for POLLIN or POLLOUT and tries its transfer again. A
// descriptor epoll cannot watch (a regular file) is always ready. Several
// registrations may share a descriptor; epoll watches the union of their
// events and they fire in the order they were made.
//
// The owner keeps a descriptor open until its registrations have fired or
// been removed: epoll forgets a closed descriptor, so a registration on it
// would never fire.
//
// Threads: callbacks run on the waiter thread, one at a time, except that
// under a ManualClock time-outs run on the thread that advances the clock,
// before the advance returns (a deadline already passed when it is added
// times out on the waiter thread, as no advance reaches it). A callback must not block; it should post its
// result somewhere (a non-blocking transfer counts as not blocking). Any
// thread may add and remove registrations; remove never waits for a callback
// that is already running.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock/clock.h"
#include "platform/wait/wait_handle.h"

namespace vq::platform {

struct WaitRequest {
  WaitHandle handle;              // invalid: a pure deadline
  short events = POLLIN;          // what makes the descriptor ready
  std::optional<Nanos> deadline;  // on the process clock; none: no time-out
};

enum class WaitOutcome { Signalled, TimedOut, Failed };
using WaitCallback = std::function<void(WaitOutcome outcome, short revents)>;

// Returns the registration's id (never 0), or 0 when the request has neither
// a valid handle nor a deadline, the callback is empty, or the waiter thread
// cannot start.
[[nodiscard]] uint64_t add_wait(WaitRequest request, WaitCallback callback);
// True when the registration was removed before its callback started; false
// when it already fired (or is firing) or the id is unknown.
bool remove_wait(uint64_t id);

}  // namespace vq::platform
