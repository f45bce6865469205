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
};

}  // namespace vq::win
