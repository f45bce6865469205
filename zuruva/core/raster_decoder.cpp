#include "zuruva/core/raster_decoder.h"

#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>

#include "platform/bytes/byte_reader.h"

namespace zuruva {
namespace {

constexpr int kMaxGifFrames = 4096;

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

// Straight RGBA rows into a premultiplied bitmap.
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

std::optional<DecodedImage> DecodeGif(std::span<const uint8_t> bytes) {
  const std::optional<GifLayout> layout = ScanGif(bytes);
  if (!layout || layout->frames == 0 || layout->frames > kMaxGifFrames ||
      !Bitmap::SizeAllowed(layout->width, static_cast<int64_t>(layout->height) * layout->frames))
    return std::nullopt;
  int* delays_ms = nullptr;
  int w = 0, h = 0, frames = 0, comp = 0;
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()), &delays_ms, &w, &h, &frames, &comp, 4));
  std::unique_ptr<int, StbFree> delays(delays_ms);
  if (!pixels || frames <= 0 || frames > layout->frames || !Bitmap::SizeAllowed(w, h))
    return std::nullopt;
  DecodedImage image;
  image.width = w;
  image.height = h;
  for (int i = 0; i < frames; ++i) {
    std::shared_ptr<Bitmap> frame = FromRgba(pixels.get() + static_cast<size_t>(i) * w * h * 4, w, h);
    if (!frame)
      return std::nullopt;
    image.frames.push_back(std::move(frame));
    // The decoder gives milliseconds; files hold hundredths of a second.
    image.delays_cs.push_back(delays ? std::max(0, delays.get()[i]) / 10 : 0);
  }
  return image;
}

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
  if (IsGif(bytes))
    return DecodeGif(bytes);
  // The decoder sizes its buffer from each chunk's length before reading
  // the chunk: one length past the end would have it ask for up to 2 GiB.
  if (IsPng(bytes) && !PngChunksInside(bytes))
    return std::nullopt;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp) || !Bitmap::SizeAllowed(w, h))
    return std::nullopt;
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4));
  if (!pixels || !Bitmap::SizeAllowed(w, h))
    return std::nullopt;
  DecodedImage image;
  image.width = w;
  image.height = h;
  std::shared_ptr<Bitmap> frame = FromRgba(pixels.get(), w, h);
  if (!frame)
    return std::nullopt;
  image.frames.push_back(std::move(frame));
  return image;
}

}  // namespace zuruva
