#include "platform/folders/subfolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace vq::platform {

namespace {

bool IsFolder(int dir_fd, const dirent& entry) {
  if (entry.d_type == DT_DIR)
    return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
    return false;
  // Follows a link: a link to a folder is a folder to the user.
  struct stat st {};
  return fstatat(dir_fd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SubfolderWalk for_each_subfolder(const std::string& folder, size_t max_entries,
                                 const std::function<bool(const char* name)>& visit) {
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (dir == nullptr)
    return SubfolderWalk::unreadable;
  const int fd = dirfd(dir);
  SubfolderWalk walk = SubfolderWalk::done;
  for (size_t read = 0;; ++read) {
    if (read >= max_entries) {
      walk = SubfolderWalk::cut;
      break;
    }
    const dirent* entry = readdir(dir);
    if (entry == nullptr)
      break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !IsFolder(fd, *entry))
      continue;
    if (!visit(entry->d_name))
      break;
  }
  closedir(dir);
  return walk;
}

MakeFolderResult make_new_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0)
    return MakeFolderResult::made;
  switch (errno) {
    case EEXIST: return MakeFolderResult::exists;
    case EACCES:
    case EPERM:
    case EROFS: return MakeFolderResult::denied;
    case ENOSPC:
    case EDQUOT: return MakeFolderResult::full;
    default: return MakeFolderResult::failed;
  }
}

}  // namespace vq::platform
