// The library search-path hardening file "SZel.ini" of the account service
// and the browser host.
//
// The file is looked for in the running program's folder and then in each
// folder above it; the first one found is the process's configuration.
// Sections:
//   [Runtime\DefaultDllDirectories]  one folder per line, searched in order
//   [Runtime\KnownDLLs]              name=path;path;... candidates of one
//                                    library, tried in order
//   [Environment]                    name=value lines (or a bare name) for
//                                    GetHardeningEnvironment
// Each folder or path is resolved: "%NAME%" is replaced by that environment
// variable (an unknown one stays as written), then each registry macro
// "<REGISTRY:root[\subkey][@value]>" by that string value of the settings
// store (roots HKEY_LOCAL_MACHINE/HKLM and HKEY_CURRENT_USER/HKCU; the
// classes root and HKEY_USERS have no store here and never resolve), '\'
// becomes '/', a relative path is taken from the file's folder, "." and ".."
// are resolved and runs of '/' collapse. A result of 512 characters or more,
// or any failed step, leaves the entry out.
//
// The file chooses only among libraries that lie in the program's own folder:
// the locator skips every candidate elsewhere (maker_dll_locator.h), and the
// [Environment] section only answers lookups; it never changes the process's
// environment (where variables such as LD_PRELOAD would steer the dynamic
// loader).
//
// HardeningConfig is a value. The process's own one is read at first use and
// kept until the process ends; any thread may read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kHardeningFileName[] = u"SZel.ini";
inline constexpr size_t kHardeningPathLimit = 512;

struct KnownDll {
  std::u16string name;
  std::vector<std::u16string> candidates;  // resolved full paths
};

class HardeningConfig {
 public:
  // Looks for the file from `program_folder` upwards; without one, the
  // configuration is empty.
  static HardeningConfig Load(std::u16string_view program_folder);

  const std::u16string& file_folder() const { return file_folder_; }  // empty: no file
  const std::vector<std::u16string>& default_directories() const { return default_directories_; }
  const std::vector<KnownDll>& known_dlls() const { return known_dlls_; }

  // The value of `name` in [Environment] (compared without case), "" for a
  // bare name, `fallback` when the section does not hold it.
  std::u16string EnvironmentValue(std::u16string_view name, std::u16string_view fallback) const;

 private:
  std::u16string file_folder_;
  std::vector<std::u16string> default_directories_;
  std::vector<KnownDll> known_dlls_;
  std::vector<std::u16string> environment_;
};

// The process's configuration, from the program's folder.
const HardeningConfig& ProcessHardening();

// ProcessHardening().EnvironmentValue.
std::u16string GetHardeningEnvironment(std::u16string_view name, std::u16string_view fallback);

// Resolves one entry relative to `base_folder`; a directory gets a trailing
// '/'. Returns 0 with the path, or the Win32 code of the failure (1627 for
// a bad macro or a path that does not fit).
uint32_t ResolveHardeningEntry(std::u16string_view entry, std::u16string_view base_folder, bool directory,
                               std::u16string* out);

// Replaces the registry macros of `text`; 0, or 1627 for a '<' that starts
// no macro, a macro without '>', an unknown or storeless root, or a value
// that is missing or no string.
uint32_t ExpandRegistryMacros(std::u16string_view text, std::u16string* out);
