#include "zuruva/core/raster_decoder.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "zuruva/core/raster_formats.h"

namespace zuruva {
namespace raster {

std::shared_ptr<Bitmap> FromRgba(const uint8_t* rgba, int width, int height) {
  std::shared_ptr<Bitmap> bitmap = Bitmap::Create(width, height);
  if (!bitmap)
    return nullptr;
  uint8_t* out = bitmap->data();
  const int stride = bitmap->stride();
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgba + static_cast<size_t>(y) * width * 4;
    uint32_t* dst = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x, src += 4) {
      const uint32_t a = src[3];
      const uint32_t r = (src[0] * a + 127) / 255;
      const uint32_t g = (src[1] * a + 127) / 255;
      const uint32_t b = (src[2] * a + 127) / 255;
      dst[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  bitmap->MarkDirty();
  return bitmap;
}

std::optional<DecodedImage> StillImage(const uint8_t* rgba, int width, int height) {
  std::shared_ptr<Bitmap> frame = FromRgba(rgba, width, height);
  if (!frame)
    return std::nullopt;
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.frames.push_back(std::move(frame));
  return image;
}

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

std::optional<DecodedImage> DecodePng(std::span<const uint8_t> bytes) {
  PngReader reader;
  if (!reader.Begin(bytes) || !Bitmap::SizeAllowed(reader.image.width, reader.image.height))
    return std::nullopt;
  reader.image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(reader.image));
  if (!png_image_finish_read(&reader.image, nullptr, rgba.data(), 0, nullptr))
    return std::nullopt;
  const int width = static_cast<int>(reader.image.width);
  const int height = static_cast<int>(reader.image.height);
  return StillImage(rgba.data(), width, height);
}

}  // namespace raster

namespace {

constexpr int kMaxGifFrames = 4096;

bool SkipSubBlocks(vq::platform::ByteReader& r, uint64_t& at) {
  while (true) {
    const uint8_t size = r.u8(at);
    if (!r.ok())
      return false;
    at += 1 + size;
    if (size == 0)
      return true;
  }
}

bool IsGif(std::span<const uint8_t> bytes) { return bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0; }

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

constexpr uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};

bool IsJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kJpegSignature && std::memcmp(bytes.data(), kJpegSignature, sizeof kJpegSignature) == 0;
}

bool IsBmp(std::span<const uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

}  // namespace

std::optional<GifLayout> ScanGif(std::span<const uint8_t> bytes) {
  vq::platform::ByteReader r(bytes);
  if (!IsGif(bytes) || !r.has(0, 13))
    return std::nullopt;
  GifLayout layout{r.u16(6), r.u16(8), 0};
  const uint8_t flags = r.u8(10);
  uint64_t at = 13;
  if (flags & 0x80)
    at += 3u << ((flags & 7) + 1);
  // Every block moves `at` forward by at least one byte, so the walk ends.
  while (true) {
    const uint8_t introducer = r.u8(at);
    if (!r.ok())
      return std::nullopt;
    if (introducer == 0x3B)
      return layout;
    if (introducer == 0x21) {
      at += 2;
      if (!SkipSubBlocks(r, at))
        return std::nullopt;
    } else if (introducer == 0x2C) {
      const uint8_t image_flags = r.u8(at + 9);
      at += 10;
      if (image_flags & 0x80)
        at += 3u << ((image_flags & 7) + 1);
      at += 1;  // LZW minimum code size
      if (!r.ok() || !SkipSubBlocks(r, at))
        return std::nullopt;
      ++layout.frames;
    } else {
      return std::nullopt;
    }
  }
}

bool PngChunksInside(std::span<const uint8_t> bytes) {
  if (!IsPng(bytes))
    return false;
  constexpr size_t kChunkFrame = 12;  // length, type and CRC around the data
  size_t at = sizeof kPngSignature;
  while (true) {
    if (bytes.size() - at < kChunkFrame)
      return false;
    const uint8_t* chunk = bytes.data() + at;
    const size_t length = size_t{chunk[0]} << 24 | size_t{chunk[1]} << 16 | size_t{chunk[2]} << 8 | chunk[3];
    if (length > bytes.size() - at - kChunkFrame)
      return false;
    at += kChunkFrame + length;
    if (std::memcmp(chunk + 4, "IEND", 4) == 0)
      return true;
  }
}

std::optional<DecodedImage> DecodeRaster(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
    return std::nullopt;
  if (IsGif(bytes)) {
    const std::optional<GifLayout> layout = ScanGif(bytes);
    if (!layout || layout->frames == 0 || layout->frames > kMaxGifFrames ||
        !Bitmap::SizeAllowed(layout->width, static_cast<int64_t>(layout->height) * layout->frames))
      return std::nullopt;
    return raster::DecodeGif(bytes, *layout);
  }
  // Chunks that end past the file are refused outright rather than left to
  // the decoder's own length checks.
  if (IsPng(bytes))
    return PngChunksInside(bytes) ? raster::DecodePng(bytes) : std::nullopt;
  if (IsJpeg(bytes))
    return raster::DecodeJpeg(bytes);
  if (IsBmp(bytes))
    return raster::DecodeBmp(bytes);
  return std::nullopt;
}

std::optional<RasterSize> ReadRasterSize(std::span<const uint8_t> bytes) {
  std::optional<RasterSize> size;
  if (IsGif(bytes)) {
    vq::platform::ByteReader r(bytes);
    size = RasterSize{r.u16(6), r.u16(8)};
  } else if (IsPng(bytes)) {
    size = raster::PngSize(bytes);
  } else if (IsJpeg(bytes)) {
    size = raster::JpegSize(bytes);
  } else if (IsBmp(bytes)) {
    size = raster::BmpSize(bytes);
  }
  if (!size || size->width <= 0 || size->height <= 0)
    return std::nullopt;
  return size;
}

}  // namespace zuruva
