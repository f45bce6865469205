// A lock that one process of the user holds at a time, known by a name, in
// place of a named mutex created owned: a program holds it while it runs so
// others (the installer, the uninstaller) can tell that it runs.
//
// The lock is an flock on a file of that name in the private folder "locks"
// of the user's runtime folder; the system drops it when the holder ends,
// however it ends. Any thread; nothing throws.
#pragma once

#include <string_view>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

class NamedLock {
 public:
  NamedLock() = default;
  // Takes the lock when nobody holds it; the object is empty otherwise.
  static NamedLock try_acquire(std::u16string_view name);
  // True when some process holds the lock now.
  static bool is_held(std::u16string_view name);
  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

}  // namespace vq::platform
