// The requests to end that the system sends a program (SIGTERM, SIGINT,
// SIGHUP: log-out, Ctrl+C, a closed terminal), handed to a function on a
// thread of their own, in place of the session-end messages a window gets.
//
// start() blocks the three signals in the calling thread; threads started
// after it inherit that, so only the watching thread ever takes them and the
// handler may do anything an ordinary thread may (post a window message).
// Call it on the main thread before any other thread starts. stop() ends the
// watching thread; the signals stay blocked. One watch per process.
#pragma once

#include <functional>

namespace vq::platform {

[[nodiscard]] bool start_termination_watch(std::function<void(int signal)> on_signal);
void stop_termination_watch();

}  // namespace vq::platform
