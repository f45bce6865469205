// Test support of the uninstaller's tests: making and looking at files.
#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace remover_testing {

// Something (a link included) has that name.
inline bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A small file, its folders made.
inline void Touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "x";
}

// For its lifetime the calling thread meets file permissions as another
// user (and the group of that number) would, without a root's privileges
// over them (setfsuid, setfsgid); a root test can so show what an
// unprivileged uninstall cannot delete. Empty why_not() when it took effect.
class ScopedFileSystemUser {
 public:
  explicit ScopedFileSystemUser(uid_t user) {
    if (::geteuid() != 0) {
      why_not_ = "acting as another user needs root";
      return;
    }
    // The group too: root's group would otherwise decide for files of root.
    ::setfsgid(user);
    ::setfsuid(user);
    if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != user)
      why_not_ = "setfsuid did not take";
  }
  ~ScopedFileSystemUser() {
    ::setfsuid(0);
    ::setfsgid(0);
  }
  ScopedFileSystemUser(const ScopedFileSystemUser&) = delete;
  ScopedFileSystemUser& operator=(const ScopedFileSystemUser&) = delete;
  const std::string& why_not() const { return why_not_; }

 private:
  std::string why_not_;
};

}  // namespace remover_testing
