// Where the browser host finds the engine and how it judges an engine's
// version.
//
// The engine folder is the environment variable kEngineCorePathVariable
// (start-up copies the "core_path" switch into it; engine children inherit
// it), read once per process. Without it, the engine of an installed maker
// browser may be lent: the products that can lend theirs are a table in the
// current user's settings (kEngineProductsKey, empty by default, so without
// a core path there is no engine), each naming where its install is
// recorded. File names map as module names do ("chrome.dll" is
// "libchrome.so"). Main thread for the setters; the getters on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module/module.h"
#include "platform/settings/settings_store.h"

inline constexpr char kEngineCorePathVariable[] = "core_path_{4BD78039-5F88-47F1-B30F-C0933775C4E9}";
inline constexpr char kEngineKindVariable[] = "{4BD78039-5F88-47F1-B30F-C0933775C4E9}";
// Sub-keys "0" and "1" (the product selector) with the string values
// "ClientStateKey", "BrowserKey", "AppSubPath", "BrowserExecutable",
// "CoreExecutable" and "UninstallKey".
inline constexpr char16_t kEngineProductsKey[] = u"Software\\Corvix\\Vaultiq\\PageHost\\EngineProducts";
// The oldest engine the host works with.
inline constexpr char16_t kMinimumEngineVersion[] = u"13.1.1001.0";

// The engine core path; empty when the variable is unset.
std::u16string GetEngineCorePath();
// 1 selects the second product of the table, anything else the first.
void SetEngineProductSelector(int selector);
// Ignored for null.
void SetEngineSubFolder(const char16_t* name);

// Core path + file when a core path is set, else the installed engine's.
std::u16string GetEngineFilePath(std::u16string_view name);
// The file in the installed maker browser's version folder (or its sibling
// named by the sub-folder); empty without one.
std::u16string GetInstalledEngineFilePath(std::u16string_view name);
// The file in the installed maker browser's application folder.
std::u16string GetInstalledBrowserFilePath(std::u16string_view name);
// The installed maker browser's setup program, or empty.
std::u16string FindMakerBrowserSetup();

// Loads an engine library ("chrome.dll" is libchrome.so) from the folder
// GetEngineFilePath names, with the checks of Module::load_from_folder; an
// unloaded Module with the reason when there is no engine folder.
vq::platform::Module LoadEngineLibrary(std::u16string_view name);

// The installed engine's version: its folder's name when it holds a ".",
// else the engine file's version; empty without an installed engine.
std::u16string GetEngineVersion();
// Whether the installed engine (never the core path's) exists and is at
// least kMinimumEngineVersion.
bool IsEngineUsable(std::u16string_view sub_folder);

// Compares dotted versions part by part by number: negative, 0 or positive.
// When all common parts are equal, the one with more parts is greater.
int CompareVersions(std::u16string_view a, std::u16string_view b);

// "major.minor.build.revision" of a binary's version note; empty without one.
std::u16string GetFileVersionString(const std::u16string& path);

// A string value of `root`; false when missing, of another type or empty.
bool ReadRegistryStringValue(const vq::platform::SettingsStore& root, std::u16string_view key,
                             std::u16string_view value_name, std::u16string* out);

// The parent process's id; 0 when it has none.
uint32_t GetParentProcessId();

// Tests only: the core path is read again, the selector and sub-folder reset.
void ResetEngineLookupForTesting();
