// Lottie animations: loaded by rlottie, rendered one frame at a time into a
// premultiplied bitmap of the image's size.
#include <rlottie.h>

#include <cfloat>
#include <cmath>

#include "platform/text/utf.h"
#include "zuruva/core/image_info.h"

namespace zuruva {
namespace {

constexpr int kDefaultIntervalMs = 30;
constexpr size_t kMaxFrames = 100000;

std::shared_ptr<ImageInfo> CreateLottieImageInfo(std::shared_ptr<rlottie::Animation> animation,
                                                 const std::u16string& path, int dpi_scale,
                                                 const std::u16string& scale) {
  size_t width = 0, height = 0;
  animation->size(width, height);
  const size_t frames = animation->totalFrame();
  if (width == 0 || height == 0 || frames == 0 || frames > kMaxFrames)
    return nullptr;
  const double factor = ImageScaleFactor(dpi_scale, scale);
  const double w = std::trunc(static_cast<double>(width) * factor);
  const double h = std::trunc(static_cast<double>(height) * factor);
  if (!(w >= 1 && h >= 1 && w <= Bitmap::kMaxSide && h <= Bitmap::kMaxSide) ||
      !Bitmap::SizeAllowed(static_cast<int64_t>(w), static_cast<int64_t>(h)))
    return nullptr;
  const double rate = animation->frameRate();
  // A rate that is not a positive number gives the default interval; a very
  // high one still leaves at least a millisecond between frames.
  const int interval = rate > DBL_EPSILON && std::isfinite(rate)
                           ? std::max(1, static_cast<int>(std::min(1000.0 / rate, 1e6)))
                           : kDefaultIntervalMs;
  std::shared_ptr<ImageInfo> image = ImageInfo::Make();
  image->set_path(path);
  image->set_size(static_cast<int>(w), static_cast<int>(h));
  image->set_frame_count(static_cast<int>(frames));
  image->SetFrameInterval(interval);
  image->SetLottie(std::move(animation));
  return image;
}

}  // namespace

std::shared_ptr<ImageInfo> LoadLottieFromMemory(std::span<const uint8_t> bytes, const std::u16string& path,
                                                int dpi_scale, const std::u16string& scale) {
  if (bytes.empty())
    return nullptr;
  std::string json(bytes.begin(), bytes.end());
  std::shared_ptr<rlottie::Animation> animation =
      rlottie::Animation::loadFromData(std::move(json), vq::text::to_utf8(path), "", true);
  if (!animation)
    return nullptr;
  return CreateLottieImageInfo(std::move(animation), path, dpi_scale, scale);
}

std::shared_ptr<ImageInfo> LoadLottieFromFile(const std::u16string& path, int dpi_scale, const std::u16string& scale) {
  const auto bytes = ReadSkinFile(path);
  if (!bytes)
    return nullptr;
  return LoadLottieFromMemory(*bytes, path, dpi_scale, scale);
}

std::shared_ptr<Bitmap> RenderLottieFrame(const ImageInfo& image, int index) {
  const std::shared_ptr<rlottie::Animation> animation = image.GetLottie();
  if (!animation || index < 0 || index >= image.frame_count())
    return nullptr;
  // The frame has the image's own aspect, not a square of its height.
  std::shared_ptr<Bitmap> frame = Bitmap::Create(image.width(), image.height());
  if (!frame)
    return nullptr;
  rlottie::Surface surface(reinterpret_cast<uint32_t*>(frame->data()), static_cast<size_t>(frame->width()),
                           static_cast<size_t>(frame->height()), static_cast<size_t>(frame->stride()));
  animation->renderSync(static_cast<size_t>(index), surface, true);
  frame->MarkDirty();
  return frame;
}

}  // namespace zuruva
