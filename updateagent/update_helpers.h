// Small routines the update flows share: the MD5 text of a downloaded
// package and the folders where the agent looks for files.
//
// Paths are UTF-16 with '/' between pieces; a name handed in may use '\' the
// way callers of the designed interface write it. Joining puts exactly one
// '/' between a folder and a name. Any thread; nothing throws. The suite
// folder, once found, is kept for the life of the process (under a lock).
#pragma once

#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"

namespace update_helpers {

// 32 lower-case hexadecimal digits of the MD5 of the file's bytes, read in
// pieces (any size); empty for a missing, unreadable, empty or non-regular
// file.
std::u16string FileMd5Hex(const std::u16string& path);
// The same with SHA-256 (64 digits).
std::u16string FileSha256Hex(const std::u16string& path);

// The user's roaming data folder ($XDG_DATA_HOME), joined with the name when
// one is given.
std::u16string GetAppDataPath(std::u16string_view name = {});
// The folder of the running program (/proc/self/exe), joined with the name.
std::u16string GetHostProgramFolderPath(std::u16string_view name = {});
// The folder of the file that holds the update agent's code (the library,
// or the program that links it), joined with the name.
std::u16string GetModuleFolderPath(std::u16string_view name = {});

// The maker's suite folder: the local machine's setting "Path" under
// "SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Wardline.exe", else
// derived from the host program's folder F: F itself when it is named
// "Wardline", its parent when F is the suite's manager folder (or F's parent
// is "Wardline"), its grandparent when F is the suite's tool folder. With a
// name, that folder joined with the name (also when no folder was found).
std::u16string GetSuiteFolder(std::u16string_view name = {});
// The same from a given setting text and program folder, nothing cached.
std::u16string DeriveSuiteFolder(const std::u16string& setting, const std::u16string& program_folder);

// The first existing file of: beside the host program, beside the agent's
// code; else the suite-folder candidate, whether or not it exists.
std::u16string LocateMakerDll(std::u16string_view name);

// `folder` and `name` with one '/' between them ('\' in the name become
// '/'); the folder alone for an empty name.
std::u16string JoinFolder(std::u16string_view folder, std::u16string_view name);

}  // namespace update_helpers
