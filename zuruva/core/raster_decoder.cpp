#include "zuruva/core/raster_decoder.h"

#include <cstdlib>

#include "zuruva/core/raster_formats.h"

namespace zuruva {
namespace {

constexpr int kMaxGifFrames = 4096;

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

std::optional<raster::RgbaImage> DecodeAny(std::span<const uint8_t> bytes) {
  using namespace raster;
  if (IsGif(bytes)) {
    const std::optional<GifLayout> layout = ScanGif(bytes);
    if (!layout || layout->frames == 0 || layout->frames > kMaxGifFrames ||
        !Bitmap::SizeAllowed(layout->width, static_cast<int64_t>(layout->height) * layout->frames))
      return std::nullopt;
    return DecodeGif(bytes, *layout);
  }
  // Chunks that end past the file are refused outright rather than left to
  // the decoder's own length checks.
  if (IsPng(bytes))
    return PngChunksInside(bytes) ? DecodePng(bytes) : std::nullopt;
  if (IsJpeg(bytes))
    return DecodeJpeg(bytes);
  if (IsBmp(bytes))
    return DecodeBmp(bytes);
  return std::nullopt;
}

}  // namespace

std::optional<DecodedImage> DecodeRaster(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
    return std::nullopt;
  std::optional<raster::RgbaImage> rgba = DecodeAny(bytes);
  if (!rgba || rgba->frames.empty())
    return std::nullopt;
  DecodedImage image;
  image.width = rgba->width;
  image.height = rgba->height;
  image.delays_cs = std::move(rgba->delays_cs);
  for (std::vector<uint8_t>& pixels : rgba->frames) {
    std::shared_ptr<Bitmap> frame = FromRgba(pixels.data(), rgba->width, rgba->height);
    if (!frame)
      return std::nullopt;
    image.frames.push_back(std::move(frame));
    std::vector<uint8_t>().swap(pixels);  // one frame's rows at a time beside the bitmaps
  }
  return image;
}

}  // namespace zuruva
