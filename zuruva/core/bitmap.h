// A 32-bit premultiplied ARGB image in memory (cairo's ARGB32: bytes B, G, R,
// A on this machine, rows of `stride` bytes): what the designs' 32-bit
// bitmaps are. Decoded images, SVG and Lottie frames and render surfaces are
// all Bitmaps. Shared by reference; not thread-safe.
#pragma once

#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace zuruva {

class Bitmap {
 public:
  // Sizes are bounded: no side above kMaxSide and no more than kMaxPixels in
  // all, so a damaged header never asks for gigabytes.
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{32} << 20;

  // A transparent bitmap; null for a size outside the bounds or no memory.
  static std::shared_ptr<Bitmap> Create(int width, int height);
  static constexpr bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
  }

  explicit Bitmap(cairo_surface_t* surface);  // takes the reference
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  cairo_surface_t* surface() const { return surface_; }
  int width() const;
  int height() const;
  int stride() const;
  // Direct pixel access; call MarkDirty after writing through it.
  uint8_t* data();
  void MarkDirty();

 private:
  cairo_surface_t* surface_;
};

}  // namespace zuruva
