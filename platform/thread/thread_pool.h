// The process's pool of worker threads, in place of the system thread pool's
// submitted callbacks.
//
// Guarantees: every submitted piece of work runs exactly once, on some pool
// thread, roughly in submission order; pieces may run at the same time on
// different threads. The pool starts a new thread whenever work arrives and
// no thread is idle (up to kMaxPoolThreads), so work that blocks waiting for
// other pool work does not starve it. Threads live as long as the process and
// are named "Pool Worker"; work may rename its thread while it runs. Work
// must not throw. Any thread may submit.
#pragma once

#include <cstddef>
#include <functional>

namespace vq::platform {

inline constexpr size_t kMaxPoolThreads = 64;

// False when the pool has no thread and cannot start one; the work is then
// dropped without running.
[[nodiscard]] bool submit_to_thread_pool(std::function<void()> work);

}  // namespace vq::platform
