// PNG through libpng's simplified reader.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "zuruva/core/raster_formats.h"

namespace zuruva::raster {
namespace {

// The simplified reader frees what it holds on failure and after the last
// read; freeing again is harmless, so every way out frees.
struct PngReader {
  png_image image{};
  PngReader() { image.version = PNG_IMAGE_VERSION; }
  ~PngReader() { png_image_free(&image); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool Begin(std::span<const uint8_t> bytes) {
    return png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
  }
};

}  // namespace

// The header chunk's fields as they stand, CRC unchecked: all a size needs.
std::optional<RasterSize> PngSize(std::span<const uint8_t> bytes) {
  constexpr size_t kIhdrEnd = 24;
  if (bytes.size() < kIhdrEnd || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return std::nullopt;
  const auto be32 = [&](size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  const uint32_t width = be32(16), height = be32(20);
  if (width > INT32_MAX || height > INT32_MAX)
    return std::nullopt;
  return RasterSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<RgbaImage> DecodePng(std::span<const uint8_t> bytes) {
  PngReader reader;
  if (!reader.Begin(bytes) || !Bitmap::SizeAllowed(reader.image.width, reader.image.height))
    return std::nullopt;
  reader.image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(reader.image));
  if (!png_image_finish_read(&reader.image, nullptr, rgba.data(), 0, nullptr))
    return std::nullopt;
  const int width = static_cast<int>(reader.image.width);
  const int height = static_cast<int>(reader.image.height);
  return StillImage(std::move(rgba), width, height);
}

}  // namespace zuruva::raster
