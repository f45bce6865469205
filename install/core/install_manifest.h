// The install manifest: the file ".vaultiq-install" in the install folder,
// the installer's mark on the folders it made. It lists, one per line, every
// path the installer put into the folder, relative to it, folders ending in
// "/", after the header line "# Vaultiq install manifest 1"; the text is
// UTF-8. An update adds the new payload's paths to those already listed, so
// the list covers everything any installation put there. The uninstaller
// deletes what it lists and nothing else, and refuses a folder without it.
//
// A manifest is read as outside input: at most kMaxManifestBytes, and paths
// that are absolute, empty, hold control characters or a ".." piece are
// refused. Any thread; nothing throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kInstallManifestName[] = ".vaultiq-install";
inline constexpr char kInstallManifestHeader[] = "# Vaultiq install manifest 1";
inline constexpr size_t kMaxManifestBytes = 16u << 20;

// A relative path that stays inside the folder it is relative to: not
// empty, not absolute, no "." or ".." piece, no empty piece but a final "/",
// no control characters.
bool IsSafeRelativePath(std::string_view path);

// The listed paths; nullopt when the folder holds no readable manifest.
std::optional<std::vector<std::string>> ReadInstallManifest(const std::string& folder);

// Writes the manifest (a new file renamed into place, mode 0644). False when
// it cannot be written or a path is not safe.
bool WriteInstallManifest(const std::string& folder, const std::vector<std::string>& paths);

// `earlier` followed by the paths of `added` not already in it.
std::vector<std::string> MergeManifestPaths(const std::vector<std::string>& earlier,
                                            const std::vector<std::string>& added);
