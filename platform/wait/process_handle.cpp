#include "platform/wait/process_handle.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vq::platform {

ProcessHandle ProcessHandle::open(pid_t pid) {
  ProcessHandle process;
  // pidfds are close-on-exec from birth.
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0)
    process.fd_ = UniqueFd(static_cast<int>(fd));
  return process;
}

bool ProcessHandle::kill() const {
  return fd_.valid() && ::syscall(SYS_pidfd_send_signal, fd_.get(), SIGKILL, nullptr, 0) == 0;
}

}  // namespace vq::platform
