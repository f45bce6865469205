// Paths of skin files. Layouts and code write them Windows-style, with '\'
// or '/'; the archive wants '/' and no "." or ".." segments, the disk wants
// Linux paths.
#pragma once

#include <string>
#include <string_view>

namespace zuruva {

// Archive item form: '\' becomes '/', doubled separators collapse, leading
// separators and "./" segments go, and "seg/../" folds away. A ".." with
// nothing before it stays (ArchiveKey refuses such a path). Null gives "".
std::u16string NormalizeZipPath(const char16_t* path);
// Disk form on Linux: '\' becomes '/' and doubled separators collapse
// everywhere. Null gives "".
std::u16string NormalizeFilePath(const char16_t* path);

// The UTF-8 name to look up in the archive: the normalised path, or ""
// when it is empty, climbs above the archive root, or is 256 bytes or
// longer (the archive format's limit for the lookup).
std::string ArchiveKey(const char16_t* path);
// The UTF-8 disk path of a skin path.
std::string DiskPath(std::u16string_view path);

// root + folder with one separator between and one at the end: a root or
// result that ends in neither '\' nor '/' gets '\'.
std::u16string JoinSkinDir(std::u16string_view root, std::u16string_view folder);
// Whether a skin path names an absolute disk location.
bool IsAbsoluteSkinPath(std::u16string_view path);

}  // namespace zuruva
