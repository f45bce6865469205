#include "platform/wait/waitable_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace vq::platform {

WaitableEvent::WaitableEvent(Reset reset, bool initially_set)
    : fd_(::eventfd(initially_set ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)), reset_(reset) {}

void WaitableEvent::set() {
  const uint64_t one = 1;
  // The counter only ever needs to be non-zero; a full counter is still set.
  [[maybe_unused]] ssize_t written = ::write(fd_.get(), &one, sizeof(one));
}

void WaitableEvent::reset() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t taken = ::read(fd_.get(), &count, sizeof(count));
}

}  // namespace vq::platform
