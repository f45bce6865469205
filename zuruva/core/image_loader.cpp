#include "zuruva/core/image_loader.h"

#include <map>

#include "platform/folders/folders.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/hash_name.h"
#include "zuruva/core/skin_path.h"
#include "zuruva/core/text_utils.h"

namespace zuruva {
namespace {

std::map<uint32_t, std::weak_ptr<ImageInfo>>& Cache() {
  static std::map<uint32_t, std::weak_ptr<ImageInfo>> cache;
  return cache;
}

bool ExtensionIs(std::u16string_view path, std::u16string_view ext) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos)
    return false;
  return ToLower(path.substr(dot)) == ext;
}

bool SkinFileExists(const std::u16string& path) {
  if (HasResourceZip())
    return HasZipItem(path.c_str());
  return vq::platform::path_exists(DiskPath(path));
}

std::u16string PickDpiVariant(const std::u16string& path, int dpi_scale) {
  if (dpi_scale <= 100)
    return path;
  std::u16string candidate = GetDpiImagePath(path, dpi_scale);
  if (SkinFileExists(candidate))
    return candidate;
  if (dpi_scale != 200) {
    std::u16string at_200 = GetDpiImagePath(path, 200);
    if (SkinFileExists(at_200))
      return at_200;
  }
  return path;
}

std::shared_ptr<ImageInfo> DecodeSkinBytes(std::span<const uint8_t> bytes, const std::u16string& path, int dpi_scale,
                                           const std::u16string& color, const std::u16string& scale) {
  if (IsSvgFile(path))
    return LoadSvgFromMemory(bytes, path, dpi_scale, color, scale);
  if (IsLottieFile(path))
    return LoadLottieFromMemory(bytes, path, dpi_scale, scale);
  return CreateImageInfo(bytes, path);
}

}  // namespace

bool IsSvgFile(std::u16string_view path) { return path.size() > 3 && ExtensionIs(path, u".svg"); }
bool IsLottieFile(std::u16string_view path) { return path.size() > 4 && ExtensionIs(path, u".json"); }

std::u16string GetDpiImagePath(const std::u16string& path, int dpi_scale) {
  size_t sep = path.rfind(u'/');
  if (sep == std::u16string::npos)
    sep = path.rfind(u'\\');
  const std::u16string digits = FormatString(u"%d", dpi_scale);
  if (sep == std::u16string::npos)
    return digits + u"/" + path;
  return path.substr(0, sep + 1) + digits + path.substr(sep, 1) + path.substr(sep + 1);
}

std::shared_ptr<ImageInfo> LoadImageFromFile(const std::u16string& path, int dpi_scale, const std::u16string& color,
                                             const std::u16string& scale) {
  if (IsSvgFile(path))
    return LoadSvgFromFile(path, dpi_scale, color, scale);
  if (IsLottieFile(path))
    return LoadLottieFromFile(path, dpi_scale, scale);
  const auto bytes = ReadSkinFile(path);
  if (!bytes)
    return nullptr;
  return CreateImageInfo(*bytes, path);
}

std::shared_ptr<ImageInfo> LoadImage(const char16_t* path, int dpi_scale, const std::u16string& color,
                                     const std::u16string& scale) {
  if (path == nullptr)
    return nullptr;
  // The disk keeps its own form of the path: the archive's drops a leading
  // separator, which would make an absolute file relative.
  const std::u16string disk = PickDpiVariant(NormalizeFilePath(path), dpi_scale);
  std::u16string p = NormalizeFilePath(path);
  if (HasResourceZip())
    p = NormalizeZipPath(p.c_str());
  p = PickDpiVariant(p, dpi_scale);
  const uint32_t key = HashName(FormatString(u"%s_factor_%d_color_%s_scale_%s", p, dpi_scale, color, scale));
  auto& cache = Cache();
  if (const auto it = cache.find(key); it != cache.end()) {
    if (std::shared_ptr<ImageInfo> alive = it->second.lock())
      return alive;
    cache.erase(it);
  }
  std::shared_ptr<ImageInfo> image;
  if (HasResourceZip()) {
    if (const auto bytes = LoadResourceData(p.c_str()))
      image = DecodeSkinBytes(*bytes, p, dpi_scale, color, scale);
  }
  if (!image)
    image = LoadImageFromFile(disk, dpi_scale, color, scale);
  if (image)
    cache[key] = image;
  return image;
}

}  // namespace zuruva
