// The message loop of a GUI thread, with idle handling: after an
// idle-triggering message (is_idle_triggering) has been handled and the
// queue has gone empty, the thread's idle hooks run; while some hook asks to
// be called again and the queue stays empty they run again; then idle
// handling rests until the next idle-triggering message. A hook posting to
// another queue does not wake this thread. A fresh thread starts with idle
// handling armed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/window/win_types.h"

namespace vq::win {

class MessageLoop {
 public:
  // Retrieves, translates and dispatches until WM_QUIT; returns its exit code.
  int32_t run();
  // The same without ever waiting: returns when nothing is due now (timers
  // count by the current clock), or with the exit code of a WM_QUIT met.
  std::optional<int32_t> run_until_idle();
  // A nested loop (a modal dialog's): as run, but also returns, with
  // nullopt, as soon as `done` answers true. `done` sees each message right
  // after it was dispatched, and null before the loop waits. A WM_QUIT met
  // ends the loop with its exit code; the caller posts it again for the
  // loops below.
  std::optional<int32_t> run_until(const std::function<bool(const Msg*)>& done);

  // For a loop that waits itself and runs this thread's messages between its
  // own work (an engine whose loop drives the host's): the descriptors to
  // poll for reading (the queue's wake-up first, then the backend's), and the
  // milliseconds to the thread's next timer (-1: none; under a manual clock
  // always -1, since only an advance moves time and it wakes every queue).
  // Call right before that loop sleeps: the backend sends what it buffered.
  struct Wait {
    std::vector<int> descriptors;
    int timeout_ms = -1;
  };
  static Wait prepare_wait();
  // After that wait, whatever ended it: hands readable backend descriptors to
  // the backend, clears the wake-up and runs what is due, as run_until_idle.
  std::optional<int32_t> dispatch_ready();
};

}  // namespace vq::win
