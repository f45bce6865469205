// Decoding of raster image files (PNG, JPEG, uncompressed BMP, GIF with all
// its frames) into premultiplied bitmaps. Image files are outside input (a
// preview shows what a damaged medium held): sizes come from the headers
// and are checked against Bitmap's bounds, for a GIF across all of its
// frames, before anything is decoded, and each format goes to a decoder
// that is made for untrusted files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zuruva/core/bitmap.h"

namespace zuruva {

struct DecodedImage {
  std::vector<std::shared_ptr<Bitmap>> frames;  // at least one
  std::vector<int> delays_cs;                   // per frame, hundredths of a second (GIF only)
  int width = 0;
  int height = 0;
};

std::optional<DecodedImage> DecodeRaster(std::span<const uint8_t> bytes);

struct RasterSize {
  int width = 0;
  int height = 0;
};
// The size a raster file's header states, without decoding its pixels;
// nullopt for another format or a broken header.
std::optional<RasterSize> ReadRasterSize(std::span<const uint8_t> bytes);

// What the GIF block structure holds, read without decoding: the canvas
// size and the number of images. nullopt when the structure is broken.
struct GifLayout {
  int width = 0;
  int height = 0;
  int frames = 0;
};
std::optional<GifLayout> ScanGif(std::span<const uint8_t> bytes);

// Whether `bytes` is a PNG whose chunks, up to IEND, all lie inside it. A
// PNG that fails is refused before decoding.
bool PngChunksInside(std::span<const uint8_t> bytes);

}  // namespace zuruva
