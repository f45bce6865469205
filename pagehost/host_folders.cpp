#include "pagehost/host_folders.h"

#include <climits>
#include <mutex>
#include <optional>

#include "makerbase/os_info.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

namespace {

struct HostFolderState {
  std::mutex mutex;
  std::u16string local_web_path;
  std::optional<std::u16string> client_cache_folder;
};

HostFolderState& State() {
  static HostFolderState state;
  return state;
}

std::u16string RoamingFolder() { return vq::text::from_utf8(vq::platform::xdg_data_home()); }

bool Exists(const std::u16string& path) { return vq::platform::path_exists(vq::text::to_utf8(path)); }

}  // namespace

std::u16string HostFolder() { return vq::text::from_utf8(vq::platform::program_folder()) + u"/"; }

std::u16string HostFolderPath(std::u16string_view relative, bool create) {
  return MakeFolderPath(HostFolder() + std::u16string(relative), create);
}

std::u16string LocalWebResourcePath() { return LocalWebResourcePathIn(HostFolder()); }

std::u16string LocalWebResourcePathIn(const std::u16string& host_folder) {
  HostFolderState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.local_web_path.empty()) {
    const std::u16string archive = host_folder + kLocalWebArchiveName;
    if (Exists(archive))
      state.local_web_path = archive;
  }
  return state.local_web_path;
}

void SetLocalWebResourcePath(const std::u16string& path) {
  HostFolderState& state = State();
  std::lock_guard lock(state.mutex);
  state.local_web_path = path;
}

std::u16string ProductCacheFolder(std::u16string_view relative, bool create) {
  return MakeFolderPath(RoamingFolder() + u"/wardline/" + kCompanionFolderName + u"/Cache/" + std::u16string(relative),
                        create);
}

std::u16string ClientCacheFolder(std::u16string_view name, bool create) {
  HostFolderState& state = State();
  std::u16string folder;
  {
    std::lock_guard lock(state.mutex);
    if (!state.client_cache_folder) {
      state.client_cache_folder = RoamingFolder() + u"/wardline/" +
                                  (name.empty() ? std::u16string(kCompanionFolderName) : std::u16string(name)) +
                                  u"/Cache/";
    }
    folder = *state.client_cache_folder;
  }
  return MakeFolderPath(folder, create);
}

std::u16string MakeFolderPath(const std::u16string& path, bool create) {
  if (!path.empty() && create)
    EnsureFolderTree(path.back() == u'/' ? path : path + u'/');
  return path;
}

bool EnsureFolderTree(std::u16string_view path) {
  const std::string utf8 = vq::text::to_utf8(path);
  if (utf8.empty() || utf8 == "/" || utf8.size() >= PATH_MAX)
    return false;
  // Every folder up to the last slash; what follows it is a file's name.
  const size_t last_slash = utf8.rfind('/');
  if (last_slash == std::string::npos || last_slash == 0)
    return true;
  return vq::platform::create_folders(utf8.substr(0, last_slash), 0700);
}

bool ReadRegistryText(std::u16string_view key, std::u16string_view value_name, vq::platform::SettingsStore* root,
                      std::u16string* text) {
  if (!root || key.empty())
    return false;
  std::u16string value;
  if (root->get_string(key, value_name, &value) != vq::platform::SettingsStatus::Ok || value.size() >= 512)
    return false;
  *text = std::move(value);
  return true;
}

bool WriteRegistryText(std::u16string_view key, std::u16string_view value_name, std::u16string_view text,
                       vq::platform::SettingsStore* root) {
  return WriteRegistryString(key, value_name, text, root);
}

void ResetHostFoldersForTesting() {
  HostFolderState& state = State();
  std::lock_guard lock(state.mutex);
  state.local_web_path.clear();
  state.client_cache_folder.reset();
}
