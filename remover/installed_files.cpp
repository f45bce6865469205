#include "remover/installed_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/folders/beneath.h"
#include "setup/installer/install_manifest.h"

namespace {

size_t Depth(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '/')); }

// Removes the entry `relative` below `root_fd` (a folder only when empty);
// true when nothing of that name is left.
bool RemoveBeneath(int root_fd, std::string relative, bool folder) {
  if (folder)
    relative.pop_back();  // the final '/'
  const size_t slash = relative.rfind('/');
  vq::platform::UniqueFd parent_holder;
  int parent = root_fd;
  if (slash != std::string::npos) {
    int error = 0;
    parent_holder = vq::platform::open_beneath(root_fd, relative.substr(0, slash), O_RDONLY | O_DIRECTORY, 0, &error);
    if (!parent_holder.valid())
      return error == ENOENT;
    parent = parent_holder.get();
  }
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  struct stat st {};
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  // A listed file that became a folder is not the file that was installed.
  if (!folder && S_ISDIR(st.st_mode))
    return false;
  const int flags = folder && S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
  if (unlinkat(parent, name.c_str(), flags) == 0 || errno == ENOENT)
    return true;
  return flags == AT_REMOVEDIR && (errno == ENOTEMPTY || errno == EEXIST);  // kept for what else is in it
}

// Whether something has that name below `root_fd`, a link counting as
// itself; a path through a link names nothing.
bool StillBeneath(int root_fd, std::string relative) {
  if (relative.back() == '/')
    relative.pop_back();
  int error = 0;
  return vq::platform::open_beneath(root_fd, relative, O_PATH, 0, &error).valid();
}

// What is left of the list: the listed files still there, and the listed
// folders that hold one of them. Folders kept only for the user's own files
// are not the product's business any more.
std::vector<std::string> Remaining(int root_fd, const std::vector<std::string>& listed) {
  std::vector<std::string> files;
  for (const std::string& path : listed) {
    if (IsSafeRelativePath(path) && path.back() != '/' && StillBeneath(root_fd, path))
      files.push_back(path);
  }
  std::vector<std::string> remaining;
  for (const std::string& path : listed) {
    if (!IsSafeRelativePath(path))
      continue;
    const bool holds_one = path.back() == '/' && std::any_of(files.begin(), files.end(),
                                                             [&](const std::string& f) { return f.starts_with(path); });
    if (holds_one || std::find(files.begin(), files.end(), path) != files.end())
      remaining.push_back(path);
  }
  return remaining;
}

}  // namespace

bool DeleteInstalledFiles(const std::string& folder) {
  if (folder.empty() || folder[0] != '/')
    return false;
  const std::optional<std::vector<std::string>> listed = ReadInstallManifest(folder);
  if (!listed)
    return false;
  const vq::platform::UniqueFd root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid())
    return false;
  std::vector<std::string> folders;
  bool complete = true;
  for (const std::string& path : *listed) {
    if (!IsSafeRelativePath(path))
      continue;
    if (path.back() == '/')
      folders.push_back(path);
    else
      complete = RemoveBeneath(root.get(), path, false) && complete;
  }
  // The deepest first, so a folder is empty when its turn comes.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  for (const std::string& path : folders)
    complete = RemoveBeneath(root.get(), path, true) && complete;
  // The manifest goes with the last file it lists: one that stays keeps its
  // line, so a later uninstall can still remove it.
  const std::vector<std::string> remaining = Remaining(root.get(), *listed);
  if (!remaining.empty()) {
    // Should the rewrite fail, the old manifest stays: it lists more, never less.
    WriteInstallManifest(folder, remaining);
    return false;
  }
  if (unlinkat(root.get(), kInstallManifestName, 0) != 0 && errno != ENOENT)
    complete = false;
  rmdir(folder.c_str());  // only when nothing else is left in it
  return complete;
}

bool DeleteFolderTree(const std::string& folder) {
  if (folder.empty() || folder[0] != '/' || folder.find_first_not_of('/') == std::string::npos)
    return false;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  struct stat st {};
  return lstat(folder.c_str(), &st) != 0 && errno == ENOENT;
}
