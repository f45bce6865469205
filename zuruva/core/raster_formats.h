// The format decoders behind DecodeRaster, each given bytes that begin with
// its signature. Each checks the size its header states against Bitmap's
// bounds before it decodes a pixel, and gives straight (not premultiplied)
// RGBA rows: making bitmaps of them is left to DecodeRaster, so these build
// without the drawing library (the main program's scan side sizes pictures
// with them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zuruva/core/raster_decoder.h"

namespace zuruva::raster {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> frames;  // width * height * 4 bytes each
  std::vector<int> delays_cs;                // per frame, GIF only
};

// One frame of `width` x `height` pixels.
RgbaImage StillImage(std::vector<uint8_t> rgba, int width, int height);

bool IsGif(std::span<const uint8_t> bytes);
bool IsPng(std::span<const uint8_t> bytes);
bool IsJpeg(std::span<const uint8_t> bytes);
bool IsBmp(std::span<const uint8_t> bytes);

std::optional<RgbaImage> DecodePng(std::span<const uint8_t> bytes);
std::optional<RgbaImage> DecodeJpeg(std::span<const uint8_t> bytes);
std::optional<RgbaImage> DecodeGif(std::span<const uint8_t> bytes, const GifLayout& layout);
std::optional<RgbaImage> DecodeBmp(std::span<const uint8_t> bytes);

std::optional<RasterSize> PngSize(std::span<const uint8_t> bytes);
std::optional<RasterSize> JpegSize(std::span<const uint8_t> bytes);
std::optional<RasterSize> BmpSize(std::span<const uint8_t> bytes);

}  // namespace zuruva::raster
