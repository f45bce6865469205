#include "platform/wait/wait_handle.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/clock/clock.h"

namespace vq::platform {

bool consume_signal(WaitHandle handle) {
  if (!handle.auto_reset)
    return true;
  uint64_t count = 0;
  return ::read(handle.fd, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count));
}

uint32_t wait_for_single_object(WaitHandle handle, std::optional<std::chrono::milliseconds> timeout) {
  if (!handle.valid())
    return WAIT_FAILED;
  SystemClock real;
  const std::optional<Nanos> deadline = timeout ? std::optional<Nanos>(real.now() + *timeout) : std::nullopt;
  for (;;) {
    int wait_ms = -1;
    if (deadline) {
      const int64_t left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - real.now()).count();
      wait_ms = static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
    }
    pollfd p{handle.fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, wait_ms);
    if (rc < 0 && errno != EINTR)
      return WAIT_FAILED;
    if (rc > 0) {
      if (p.revents & POLLNVAL)
        return WAIT_FAILED;
      if (consume_signal(handle))
        return WAIT_OBJECT_0;
    }
    if (wait_ms == 0)
      return WAIT_TIMEOUT;
  }
}

Result<std::vector<bool>> wait_for_readable(std::span<const int> fds) {
  std::vector<pollfd> polled;
  for (const int fd : fds)
    polled.push_back({fd, POLLIN, 0});
  while (::poll(polled.data(), polled.size(), -1) < 0) {
    if (errno != EINTR)
      return make_error(ErrorKind::io, std::string("poll: ") + std::strerror(errno));
  }
  std::vector<bool> ready;
  ready.reserve(polled.size());
  for (const pollfd& p : polled)
    ready.push_back(p.revents != 0);
  return ready;
}

}  // namespace vq::platform
