// A loaded skin image, shared by every control that shows it: a decoded
// raster image (one frame, or all frames of a GIF with their delays), an
// SVG drawing rasterised at its final size, or a Lottie animation whose
// frames are rendered on first use and kept.
//
// Created only through shared ownership; the image cache holds weak
// references. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zuruva/core/bitmap.h"

namespace rlottie {
class Animation;
}

namespace zuruva {

class ImageInfo : public std::enable_shared_from_this<ImageInfo> {
 public:
  // Lottie frames are kept until they would hold more than this many bytes;
  // later frames are rendered at each use.
  static constexpr int64_t kMaxLottieCacheBytes = int64_t{64} << 20;

  static std::shared_ptr<ImageInfo> Make() { return std::shared_ptr<ImageInfo>(new ImageInfo()); }
  ~ImageInfo();

  // The bitmap of a frame: for Lottie the cached or newly rendered frame
  // (null when rendering fails), otherwise the decoded frame (null past the
  // last, as a failed frame selection).
  std::shared_ptr<Bitmap> GetFrame(int index);

  // Raster images: every frame and its delay in hundredths of a second.
  void SetFrames(std::vector<std::shared_ptr<Bitmap>> frames, std::vector<int> delays_cs);
  void SetBitmap(std::shared_ptr<Bitmap> bitmap) { bitmap_ = std::move(bitmap); }
  void SetLottie(std::shared_ptr<rlottie::Animation> animation) { lottie_ = std::move(animation); }
  void SetFrameInterval(int ms) { frame_interval_ = ms; }
  std::shared_ptr<rlottie::Animation> GetLottie() const { return lottie_; }

  const std::u16string& path() const { return path_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool is_svg() const { return svg_ != 0; }
  int frame_count() const { return frame_count_; }
  int frame_interval() const { return frame_interval_; }
  // The recorded delay of a frame in hundredths of a second (0 when none).
  int FrameDelayCs(int index) const;
  const std::shared_ptr<Bitmap>& bitmap() const { return bitmap_; }

  void set_path(std::u16string path) { path_ = std::move(path); }
  void set_size(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void set_svg(bool svg) { svg_ = svg ? 1 : 0; }
  void set_frame_count(int count) { frame_count_ = count; }

 private:
  ImageInfo() = default;

  std::u16string path_;
  std::u16string unused_;
  int width_ = 0;
  int height_ = 0;
  int svg_ = 0;
  std::vector<int> frame_delays_cs_;
  std::shared_ptr<Bitmap> bitmap_;
  std::vector<std::shared_ptr<Bitmap>> frames_;
  int frame_count_ = 0;
  std::shared_ptr<rlottie::Animation> lottie_;
  int frame_interval_ = 0;
  std::map<int, std::shared_ptr<Bitmap>> frame_cache_;
  int64_t frame_cache_bytes_ = 0;
};

// Decoded raster bytes as an image; null when they do not decode.
std::shared_ptr<ImageInfo> CreateImageInfo(std::span<const uint8_t> bytes, const std::u16string& path);

// SVG text rasterised at dpi_scale percent times a positive `scale`; a
// non-empty colour name tints every visible pixel, keeping its coverage.
std::shared_ptr<ImageInfo> LoadSvgFromMemory(std::span<const uint8_t> bytes, const std::u16string& path, int dpi_scale,
                                             const std::u16string& color, const std::u16string& scale);
std::shared_ptr<ImageInfo> LoadSvgFromFile(const std::u16string& path, int dpi_scale, const std::u16string& color,
                                           const std::u16string& scale);
// A Lottie animation at dpi_scale percent times a positive `scale`; frames
// keep the animation's own aspect.
std::shared_ptr<ImageInfo> LoadLottieFromMemory(std::span<const uint8_t> bytes, const std::u16string& path,
                                                int dpi_scale, const std::u16string& scale);
std::shared_ptr<ImageInfo> LoadLottieFromFile(const std::u16string& path, int dpi_scale, const std::u16string& scale);
std::shared_ptr<Bitmap> RenderLottieFrame(const ImageInfo& image, int index);

// dpi_scale / 100, times `scale` when it reads as a number above 0.
double ImageScaleFactor(int dpi_scale, const std::u16string& scale);
// A whole file into memory; nullopt when it cannot be read or is larger
// than a skin item may be.
std::optional<std::vector<uint8_t>> ReadSkinFile(const std::u16string& path);

}  // namespace zuruva
