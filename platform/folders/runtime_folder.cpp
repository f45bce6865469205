#include "platform/folders/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/folders/folders.h"

namespace vq::platform {

namespace {

// The XDG rules require the folder to be the user's own with mode 0700; one
// that is not could be watched or swapped by someone else.
std::string session_runtime_base() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value == nullptr || value[0] != '/')
    return {};
  struct stat st {};
  if (lstat(value, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0077) != 0)
    return {};
  return value;
}

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string user_runtime_folder() {
  std::string base = session_runtime_base();
  std::string folder;
  if (!base.empty()) {
    folder = join_path(base, "vaultiq");
  } else {
    std::string cache = private_cache_folder();
    if (cache.empty())
      return {};
    folder = join_path(cache, "run");
  }
  return ensure_private_folder(folder) ? folder : std::string();
}

std::string user_runtime_subfolder(std::string_view name) {
  if (!plain_name(name))
    return {};
  std::string base = user_runtime_folder();
  if (base.empty())
    return {};
  std::string folder = join_path(base, name);
  return ensure_private_folder(folder) ? folder : std::string();
}

}  // namespace vq::platform
