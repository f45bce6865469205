#include "platform/ipc/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include "platform/ipc/object_name.h"

namespace vq::platform {

namespace {

UniqueFd open_lock_file(std::u16string_view name) {
  const std::string path = object_path("locks", name);
  if (path.empty())
    return {};
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
}

}  // namespace

NamedLock NamedLock::try_acquire(std::u16string_view name) {
  NamedLock lock;
  UniqueFd fd = open_lock_file(name);
  if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
    lock.fd_ = std::move(fd);
  return lock;
}

bool NamedLock::is_held(std::u16string_view name) {
  UniqueFd fd = open_lock_file(name);
  if (!fd.valid())
    return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd.get(), LOCK_UN);
    return false;
  }
  return true;
}

}  // namespace vq::platform
