// The format decoders behind DecodeRaster, each given bytes that begin with
// its signature. Each checks the size its header states against Bitmap's
// bounds before it decodes a pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "zuruva/core/raster_decoder.h"

namespace zuruva::raster {

// Straight (not premultiplied) RGBA rows, `width` pixels each, into a
// premultiplied bitmap.
std::shared_ptr<Bitmap> FromRgba(const uint8_t* rgba, int width, int height);
// A still image of those rows; nullopt when the bitmap cannot be made.
std::optional<DecodedImage> StillImage(const uint8_t* rgba, int width, int height);

std::optional<DecodedImage> DecodePng(std::span<const uint8_t> bytes);
std::optional<DecodedImage> DecodeJpeg(std::span<const uint8_t> bytes);
std::optional<DecodedImage> DecodeGif(std::span<const uint8_t> bytes, const GifLayout& layout);
std::optional<DecodedImage> DecodeBmp(std::span<const uint8_t> bytes);

std::optional<RasterSize> PngSize(std::span<const uint8_t> bytes);
std::optional<RasterSize> JpegSize(std::span<const uint8_t> bytes);
std::optional<RasterSize> BmpSize(std::span<const uint8_t> bytes);

}  // namespace zuruva::raster
