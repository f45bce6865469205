// The product's registration in the current user's settings store, in place
// of the uninstall and App Paths registry keys:
//   kUninstallKey  DisplayIcon, DisplayName, DisplayVersion, EstimatedSize
//                  (KiB, a DWORD), InstallDate ("YYYYMMDD", local),
//                  InstallLocation, Publisher, UninstallString
//   kAppPathsKey   default value (the main program), Path (install folder)
//   Config key     appChannel
// and the version test made with it. Any thread; nothing throws.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"
#include "platform/version/file_version.h"

// "DisplayVersion" of the installed product; "" when absent.
std::u16string GetInstalledVersion(const vq::platform::SettingsStore& user_settings);

// Compares dotted versions number by number (decimal, the shorter padded
// with zeros; an absent or unreadable number is 0): below, equal or above 0.
int CompareVersions(std::u16string_view a, std::u16string_view b);

// "%d.%d.%d.%d".
std::u16string VersionText(const vq::platform::FileVersion& version);
// The local date of `when` as "%04d%02d%02d".
std::u16string InstallDateText(time_t when);

// The bytes of all files below the folder (links not followed).
uint64_t GetDirectorySize(const std::string& folder);

// Writes every value in order; true only when all were written.
bool WriteUninstallKey(vq::platform::SettingsStore& user_settings, const std::string& folder,
                       std::u16string_view version, std::u16string_view date);
bool WriteAppPaths(vq::platform::SettingsStore& user_settings, const std::string& folder);
bool WriteAppChannel(vq::platform::SettingsStore& user_settings, std::u16string_view channel);
