// Loading skin images through the process-wide image cache.
//
// An image is decoded once per (path, DPI scale, tint colour, extra scale)
// while anything holds it: the cache keeps only weak references, keyed by
// HashName of that combination. Paths are skin paths; with an archive open
// the item is read from it, and the disk with the same path is the
// fallback. Above 100 % a copy in a folder named by the scale (".../150/a.png")
// is preferred, then the 200 % one. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "zuruva/core/image_info.h"

namespace zuruva {

// Null for a null path or an image that cannot be found or decoded (nothing
// is cached then, so a later request tries again).
std::shared_ptr<ImageInfo> LoadImage(const char16_t* path, int dpi_scale, const std::u16string& color,
                                     const std::u16string& scale);
std::shared_ptr<ImageInfo> LoadImageFromFile(const std::u16string& path, int dpi_scale, const std::u16string& color,
                                             const std::u16string& scale);
// The path with a folder named by the scale before the file name.
std::u16string GetDpiImagePath(const std::u16string& path, int dpi_scale);
bool IsSvgFile(std::u16string_view path);
bool IsLottieFile(std::u16string_view path);

}  // namespace zuruva
