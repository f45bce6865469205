// What a raster file's header says, read without decoding: the format by
// its signature, the size, the GIF block walk and the PNG chunk bounds.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "zuruva/core/raster_formats.h"

namespace zuruva {
namespace {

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

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};

}  // namespace

namespace raster {

bool IsGif(std::span<const uint8_t> bytes) { return bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0; }

bool IsPng(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool IsJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kJpegSignature && std::memcmp(bytes.data(), kJpegSignature, sizeof kJpegSignature) == 0;
}

bool IsBmp(std::span<const uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

RgbaImage StillImage(std::vector<uint8_t> rgba, int width, int height) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.frames.push_back(std::move(rgba));
  return image;
}

}  // namespace raster

using raster::IsBmp;
using raster::IsGif;
using raster::IsJpeg;
using raster::IsPng;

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
