#include "install/core/install_paths.h"

#include "platform/folders/folders.h"
#include "platform/text/utf.h"

std::string GetDefaultInstallDir(const vq::platform::SettingsStore& user_settings, const std::string& data_folder) {
  std::u16string registered;
  if (user_settings.get_string(kAppPathsKey, u"Path", &registered) == vq::platform::SettingsStatus::Ok) {
    std::string path = vq::text::to_utf8(registered);
    if (!path.empty() && path[0] == '/' && vq::platform::is_folder(path))
      return path;
  }
  return data_folder.empty() ? std::string() : vq::platform::join_path(data_folder, "Vaultiq");
}
