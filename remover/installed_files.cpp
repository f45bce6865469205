#include "remover/installed_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "install/core/install_manifest.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/beneath.h"

namespace {

size_t Depth(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '/')); }

// What is left of the list: the listed files still there, and the listed
// folders that hold one of them. Folders kept only for the user's own files
// are not the product's business any more.
std::vector<std::string> Remaining(int root_fd, const std::vector<std::string>& listed) {
  std::vector<std::string> files;
  for (const std::string& path : listed) {
    if (IsSafeRelativePath(path) && path.back() != '/' && vq::platform::exists_beneath(root_fd, path))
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
  const vq::platform::Result<vq::platform::UniqueFd> root = vq::platform::open_folder(folder);
  if (!root)
    return false;
  std::vector<std::string> folders;
  bool complete = true;
  for (const std::string& path : *listed) {
    if (!IsSafeRelativePath(path))
      continue;
    if (path.back() == '/')
      folders.push_back(path);
    else
      complete = vq::platform::remove_beneath(root->get(), path, false) && complete;
  }
  // The deepest first, so a folder is empty when its turn comes.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  for (const std::string& path : folders)
    complete = vq::platform::remove_beneath(root->get(), path, true) && complete;
  // The manifest goes with the last file it lists: one that stays keeps its
  // line, so a later uninstall can still remove it.
  const std::vector<std::string> remaining = Remaining(root->get(), *listed);
  if (!remaining.empty()) {
    // Should the rewrite fail, the old manifest stays: it lists more, never less.
    (void)WriteInstallManifest(folder, remaining);
    return false;
  }
  complete = vq::platform::remove_beneath(root->get(), kInstallManifestName, false) && complete;
  std::error_code ignored;
  std::filesystem::remove(folder, ignored);  // only when nothing else is left in it
  return complete;
}

bool DeleteFolderTree(const std::string& folder) {
  if (folder.empty() || folder[0] != '/' || folder.find_first_not_of('/') == std::string::npos)
    return false;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  const std::filesystem::file_status status = std::filesystem::symlink_status(folder, error);
  return status.type() == std::filesystem::file_type::not_found;
}
