// Start-up and shutdown of the framework, and its access to the skin.
//
// An application calls, on its UI thread: SetResourceZip (only when the skin
// is linked into the program), Init, then creates its windows, and
// Shutdown after the last window is gone. Without an archive the skin is
// read from the disk, which is how a skin folder is used in development.
// Everything here is process-wide state used from that one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/resource/resource.h"

namespace zuruva {

// Opens the resource (as vq::res::find_resource finds it) in place as the
// skin archive, closing the one open before. 0 when open; 4 when the
// resource is missing or is not a readable archive, and then no archive is
// open.
int SetResourceZip(const vq::res::ResourceName& name, const char16_t* type, const char* password);
// The same with an archive file of at most kMaxSkinFileBytes, read whole
// (4 when it cannot be read or opened).
inline constexpr uint64_t kMaxSkinFileBytes = 256ull << 20;
int SetResourceZipFile(const std::string& path, const char* password);
bool HasResourceZip();
// Closes the archive (Shutdown does this too).
void CloseResourceZip();

// 1, doing nothing, when a path is null. Otherwise sets the theme directory
// (root + theme folder) and the language directory (root + language
// folder), enables DPI awareness when asked, takes the system DPI scale,
// loads "global.xml" and "gdstrings.ini" (missing ones leave their tables
// empty), starts the timer service and returns 0.
int Init(const char16_t* resource_root, const char16_t* theme_folder, const char16_t* lang_folder, int dpi_awareness);
// Closes the archive, drops the fonts and stops the timer service. The
// language table, colours, themes and image cache stay. Returns 0.
int Shutdown();

// Both end in a separator; relative skin paths of layouts and images start
// from the theme directory.
std::u16string GetThemeDir();
std::u16string GetLangDir();

// One archive item by skin path, exactly its size; nullopt for a null or
// empty path, no open archive, a missing item or one that cannot be
// extracted. Never reads the disk.
std::optional<std::vector<uint8_t>> LoadResourceData(const char16_t* path);
bool HasZipItem(const char16_t* path);

}  // namespace zuruva
