#include "platform/random/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vq::platform {

Status fill_random_bytes(std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return make_error(ErrorKind::io, std::string("getrandom: ") + std::strerror(got < 0 ? errno : EIO));
    done += static_cast<size_t>(got);
  }
  return {};
}

}  // namespace vq::platform
