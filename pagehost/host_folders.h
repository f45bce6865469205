// The browser host's folders: below the host executable, the local web
// resources, and the engine cache folders under the user's roaming data
// folder (XDG data home); and the settings texts the browser application
// keeps (in place of registry strings).
//
//   product cache   <data>/wardline/<companion>/Cache/<relative>
//   client cache    <data>/wardline/<name>/Cache/   (fixed by the first call)
//
// Folders are created mode 0700 (an engine cache holds cookies). Nothing in
// the way of a folder is ever removed: creation then fails and callers fall
// back to the product cache folder. Paths are UTF-16 with "/". Main thread;
// the process-wide values are computed once.
#pragma once

#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"

// The companion product's folder in the two cache paths.
inline constexpr char16_t kCompanionFolderName[] = u"PageHost";
// The archive of the local web resources in the host folder.
inline constexpr char16_t kLocalWebArchiveName[] = u"brzhtmls.zip";

// The folder of the host executable, with a trailing "/".
std::u16string HostFolder();
std::u16string HostFolderPath(std::u16string_view relative, bool create);

// The stored path, else the archive in the host folder when it exists (looked
// for again at every call while it does not).
std::u16string LocalWebResourcePath();
// The same with the archive looked for in `host_folder` (ending in "/").
std::u16string LocalWebResourcePathIn(const std::u16string& host_folder);
void SetLocalWebResourcePath(const std::u16string& path);

std::u16string ProductCacheFolder(std::u16string_view relative, bool create);
std::u16string ClientCacheFolder(std::u16string_view name, bool create);

// Returns `path` unchanged, after creating its folders when asked.
std::u16string MakeFolderPath(const std::u16string& path, bool create);
// Creates every folder up to each "/" of `path` that is missing. False when
// one cannot be made (something else stands in its place, or no rights).
bool EnsureFolderTree(std::u16string_view path);

// String values of the settings store: false for a null store, an empty key
// path, a missing value, another type or a value of 512 units or more.
bool ReadRegistryText(std::u16string_view key, std::u16string_view value_name, vq::platform::SettingsStore* root,
                      std::u16string* text);
bool WriteRegistryText(std::u16string_view key, std::u16string_view value_name, std::u16string_view text,
                       vq::platform::SettingsStore* root);

// Tests only: forgets the process-wide values.
void ResetHostFoldersForTesting();
