// Events that can be waited on like any other handle (the poll waiter, task
// runners' handle waits), in place of the kernel's event objects. Backed by
// an eventfd: set makes it poll readable; a manual-reset event stays set
// until reset, an auto-reset event is reset by the one wait it releases.
// Setting a set event changes nothing. Any thread may set, reset and wait.
//
// (For threads that only block on a flag, platform/thread/event.h is
// lighter; this one is for waits that must also poll descriptors.)
#pragma once

#include "platform/fd/unique_fd.h"
#include "platform/wait/wait_handle.h"

namespace vq::platform {

class WaitableEvent {
 public:
  enum class Reset { Manual, Auto };

  // valid() is false when no eventfd could be made.
  explicit WaitableEvent(Reset reset, bool initially_set = false);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;

  bool valid() const { return fd_.valid(); }
  void set();
  void reset();
  WaitHandle handle() const { return WaitHandle{fd_.get(), reset_ == Reset::Auto}; }

 private:
  UniqueFd fd_;
  Reset reset_;
};

}  // namespace vq::platform
