#include "zuruva/core/image_info.h"

#include <rlottie.h>

#include <fstream>

#include "zuruva/core/raster_decoder.h"
#include "zuruva/core/skin_archive.h"
#include "zuruva/core/skin_path.h"
#include "zuruva/core/value_syntax.h"

namespace zuruva {

ImageInfo::~ImageInfo() = default;

void ImageInfo::SetFrames(std::vector<std::shared_ptr<Bitmap>> frames, std::vector<int> delays_cs) {
  frames_ = std::move(frames);
  frame_delays_cs_ = std::move(delays_cs);
  bitmap_ = frames_.empty() ? nullptr : frames_.front();
  frame_count_ = static_cast<int>(frames_.size());
}

int ImageInfo::FrameDelayCs(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= frame_delays_cs_.size())
    return 0;
  return frame_delays_cs_[static_cast<size_t>(index)];
}

std::shared_ptr<Bitmap> ImageInfo::GetFrame(int index) {
  if (lottie_) {
    const auto cached = frame_cache_.find(index);
    if (cached != frame_cache_.end()) {
      bitmap_ = cached->second;
      return bitmap_;
    }
    std::shared_ptr<Bitmap> frame = RenderLottieFrame(*this, index);
    if (!frame)
      return nullptr;
    const int64_t bytes = static_cast<int64_t>(frame->stride()) * frame->height();
    if (frame_cache_bytes_ + bytes <= kMaxLottieCacheBytes) {
      frame_cache_.emplace(index, frame);
      frame_cache_bytes_ += bytes;
    }
    bitmap_ = frame;
    return bitmap_;
  }
  if (frames_.empty())
    return index == 0 ? bitmap_ : nullptr;  // an SVG drawing has its one bitmap
  if (index < 0 || static_cast<size_t>(index) >= frames_.size())
    return nullptr;
  return frames_[static_cast<size_t>(index)];
}

std::shared_ptr<ImageInfo> CreateImageInfo(std::span<const uint8_t> bytes, const std::u16string& path) {
  std::optional<DecodedImage> decoded = DecodeRaster(bytes);
  if (!decoded)
    return nullptr;
  std::shared_ptr<ImageInfo> image = ImageInfo::Make();
  image->set_path(path);
  image->set_size(decoded->width, decoded->height);
  image->SetFrames(std::move(decoded->frames), std::move(decoded->delays_cs));
  return image;
}

double ImageScaleFactor(int dpi_scale, const std::u16string& scale) {
  double factor = dpi_scale / 100.0;
  const float extra = scale.empty() ? 0.0f : StrToFloat(scale.c_str());
  if (extra > 0)
    factor *= extra;
  return factor;
}

std::optional<std::vector<uint8_t>> ReadSkinFile(const std::u16string& path) {
  std::ifstream in(DiskPath(path), std::ios::binary);
  if (!in)
    return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > SkinArchive::kMaxItemBytes)
    return std::nullopt;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    return std::nullopt;
  return bytes;
}

}  // namespace zuruva
