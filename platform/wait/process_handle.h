// A handle on a running process that polls readable once the process has
// ended (a pidfd), in place of a process handle opened for waiting. The
// process need not be a child. Owns its descriptor; any thread.
#pragma once

#include <sys/types.h>

#include "platform/fd/unique_fd.h"
#include "platform/wait/wait_handle.h"

namespace vq::platform {

class ProcessHandle {
 public:
  // valid() is false when the process does not exist (errno ESRCH) or the
  // kernel cannot make a pidfd.
  static ProcessHandle open(pid_t pid);

  bool valid() const { return fd_.valid(); }
  // Sends SIGKILL through the pidfd, so a reused pid is never hit; false
  // when the process has been reaped already or the signal cannot be sent.
  [[nodiscard]] bool kill() const;
  WaitHandle handle() const { return WaitHandle{fd_.get(), false}; }

 private:
  UniqueFd fd_;
};

}  // namespace vq::platform
