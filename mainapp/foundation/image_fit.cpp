#include "mainapp/foundation/image_fit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/text/utf.h"
#include "zuruva/core/raster_decoder.h"

namespace {

bool header_size(std::span<const uint8_t> bytes, int* width, int* height) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return false;
  const std::optional<zuruva::RasterSize> size = zuruva::ReadRasterSize(bytes);
  if (!size)
    return false;
  *width = size->width;
  *height = size->height;
  return true;
}

}  // namespace

bool GetImageSize(std::u16string_view path, std::span<const uint8_t> stream, int* width, int* height) {
  if (!path.empty()) {
    const std::filesystem::path file(vq::text::to_utf8(path));
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
      const uintmax_t size = std::filesystem::file_size(file, error);
      if (error || size > kMaxImageFileBytes)
        return false;
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      std::ifstream in(file, std::ios::binary);
      if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
      return header_size(bytes, width, height);
    }
  }
  return header_size(stream, width, height);
}

bool ComputeImageFit(int image_width, int image_height, float box_width, float box_height, ImageFit* fit) {
  if (image_width <= 0 || image_height <= 0 || !(box_width > 2.0f) || !(box_height > 2.0f))
    return false;
  const float scale = std::max(static_cast<float>(image_width) / (box_width - 2.0f),
                               static_cast<float>(image_height) / (box_height - 2.0f));
  fit->width = static_cast<int>(static_cast<float>(image_width) / scale);
  fit->height = static_cast<int>(static_cast<float>(image_height) / scale);
  fit->margin = vq::win::Rect{static_cast<int>((box_width - static_cast<float>(fit->width)) / 2.0f),
                              static_cast<int>((box_height - static_cast<float>(fit->height)) / 2.0f), 1, 1};
  return true;
}
