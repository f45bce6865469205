// Finding the maker's run-time libraries (ZelBase, ZelConf, ZelUtil,
// ZelNetBase) for the account service.
//
// Names may be given the Windows way ("ZelBase.dll") or as files
// ("libZelBase.so"); both mean the Linux file of platform/module's naming.
// A library already loaded into the process is answered with its path.
// Otherwise the hardening file (hardening.h) decides: its known-library
// candidates first, then its default folders. Only files that lie directly
// in the program's own folder are ever answered from the file: a candidate
// or folder elsewhere is passed over, since the loader would refuse it
// (platform/module). The locators add the maker's suite folder as the last
// resort.
//
// Results are plain Win32 codes: 0 with the path in `out`; 87 for a null
// output, an empty name or a name without a file part; 122 for capacity 0
// or a path that does not fit (capacity counts UTF-16 units with the
// terminating zero); 2 when nothing is found; 1627 when a locator has no
// suite folder to fall back to. Nothing throws; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "makerbase/hardening.h"
#include "platform/settings/settings_store.h"

uint32_t LocateMakerDll(const char16_t* name, char16_t* out, size_t capacity);
// The same with a given configuration.
uint32_t LocateMakerDllWith(const HardeningConfig& config, const char16_t* name, char16_t* out, size_t capacity);

// LocateMakerDll of "ZelBase.dll", "ZelConf.dll", "ZelUtil.dll" or
// "ZelNetBase.dll"; on 2 (and only then) the suite folder joined with the
// library's file name, whether or not that file exists.
uint32_t LocateZelBase(char16_t* out, size_t capacity);
uint32_t LocateZelConf(char16_t* out, size_t capacity);
uint32_t LocateZelUtil(char16_t* out, size_t capacity);
uint32_t LocateZelNetBase(char16_t* out, size_t capacity);
// The locator's steps with a given configuration and suite folder.
uint32_t LocateWithSuiteFallback(const HardeningConfig& config, std::u16string_view suite_folder, const char16_t* name,
                                 char16_t* out, size_t capacity);

// The install folder of the maker's security suite: the string "Path" under
// "SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Wardline.exe" of the
// local machine's settings (at most 257 characters), canonicalised and
// without trailing separators; empty when absent. Read once per process.
std::u16string GetSuiteFolder();
std::u16string ReadSuiteFolder(const vq::platform::SettingsStore& machine);

// Appends `name` (its leading separators skipped) to the zero-terminated path
// in `path`, with a '/' between them unless the path is empty or ends in
// one. 87 when `path` holds no terminator within `capacity`; 122 when the
// result and its terminator would not fit.
uint32_t JoinPath(char16_t* path, size_t capacity, const char16_t* name);
