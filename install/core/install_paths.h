// Where the product is installed and registered, shared by the installer
// and the uninstaller.
//
// The install folder is the App Paths "Path" value of the current user when
// it names an existing folder by an absolute path, else <XDG data>/Vaultiq
// (the user's application-data folder). Registration lives in the current
// user's settings store under the designed key paths. Any thread; no state.
#pragma once

#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"

inline constexpr char16_t kProductName[] = u"Vaultiq";
inline constexpr char16_t kUninstallKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vaultiq";
inline constexpr char16_t kAppPathsKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vaultiq";
inline constexpr char16_t kPublisher[] = u"Corvix";

inline constexpr char kMainProgramFile[] = "VaultiqMain";
inline constexpr char kRemoverFile[] = "Remover";
// The product's icon the payload installs beside the programs.
inline constexpr char kProductIconFile[] = "icon.png";
// The product's programs that must not run while their files change, in the
// order they are stopped.
inline constexpr const char* kProductPrograms[] = {"Glance", "VaultiqMain", "NuvLoginServer", "Utils/cef/PageHost64"};

std::string GetDefaultInstallDir(const vq::platform::SettingsStore& user_settings, const std::string& data_folder);
