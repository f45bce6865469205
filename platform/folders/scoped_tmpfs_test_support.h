// A small tmpfs mounted on a folder for one test, unmounted when the object
// goes: a destination that really fills up. Mounting needs root (or the
// right to mount); error() says why it could not be had.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace vq::platform {

class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::string& folder, uint64_t bytes) : folder_(folder) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
  }
  ~ScopedTmpfs() {
    if (mounted_)
      ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace vq::platform
