// The product's folders, file paths and version texts, shared by its programs.
//
//   user data folder     <XDG data>/Vaultiq (created, mode 0700)
//   preview cache        <user data>/Cache/Glance/Preview (not created here)
//   history folder       <user data>/Cache/VaultiqMain
//   program folder       the folder of the running executable
//   main program         <program folder>/VaultiqMain
//   account service      <program folder>/NuvLoginServer
//
// Paths are UTF-16 texts with '/' separators. The program writes relative
// parts with either separator ("Cache\Glance\Preview"); PathJoin and
// GetParentFolder accept both. Texts marked "cached" are computed on first
// use and kept (an empty result is computed again next time). Any thread;
// nothing throws; failures give empty texts.
#pragma once

#include <string>
#include <string_view>

#include "platform/version/os_version.h"

inline constexpr char16_t kMainExeName[] = u"VaultiqMain";
inline constexpr char16_t kLoginServerExeName[] = u"NuvLoginServer";
inline constexpr char16_t kPreviewCacheRelative[] = u"Cache/Glance/Preview";
inline constexpr char16_t kHistoryFolderRelative[] = u"Cache/VaultiqMain";

// folder + name: '\' becomes '/', the name loses its leading separators,
// "." and ".." pieces are resolved (never above the start of the path).
std::u16string PathJoin(std::u16string_view folder, std::u16string_view name);
// The path without its last piece ("/a/b/c.txt" -> "/a/b", "/a" -> "/").
std::u16string GetParentFolder(std::u16string_view path);

// The user data folder (created), joined with `relative` when given (the
// joined folder is not created).
std::u16string GetUserDataFolder(std::u16string_view relative = {});
std::u16string GetPreviewCacheFolder();  // cached
// The program folder, or a file in it.
std::u16string GetProgramFilePath(std::u16string_view name = {});
std::u16string GetProgramFolderFile(std::u16string_view name = {});
std::u16string GetMainExePath();      // cached
std::u16string GetDesktopFolder();    // cached
std::u16string GetDocumentsFolder();  // cached

// "major.minor.patch.build" of the version note in a binary; "0.0.0.0" for a
// file without one; "" for an empty path or a file that cannot be opened.
// The numbers go to the out pointers that are given.
std::u16string GetFileVersionString(std::u16string_view path, int* major = nullptr, int* minor = nullptr,
                                    int* patch = nullptr, int* build = nullptr);
std::u16string GetOwnFileVersion();  // cached; sent as appVersion
bool GetRealOsVersion(vq::platform::OsVersion* out);
// "major.minor.build" of the kernel, "0.0.0" when unknown; cached.
std::u16string GetOsVersionText();
