#include "zuruva/core/window_icon_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuruva/core/bitmap.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/image_info.h"
#include "zuruva/core/image_loader.h"

namespace zuruva {
namespace {

bool SetIconFromImage(Hwnd hwnd, const std::shared_ptr<ImageInfo>& image) {
  const std::shared_ptr<Bitmap> frame = image ? image->GetFrame(0) : nullptr;
  if (!frame)
    return false;
  // Refused before converting: the layer would leave such an image out.
  const int width = frame->width();
  const int height = frame->height();
  if (width < 1 || height < 1 || width > vq::win::kMaxWindowIconSide || height > vq::win::kMaxWindowIconSide)
    return false;
  std::vector<vq::win::IconImage> images;
  images.push_back(ToIconImage(*frame));
  return vq::win::set_window_icon(hwnd, std::move(images));
}

}  // namespace

vq::win::IconImage ToIconImage(Bitmap& bitmap) {
  vq::win::IconImage image{bitmap.width(), bitmap.height(), {}};
  image.argb.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  const uint8_t* data = bitmap.data();
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * bitmap.stride());
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      if (a == 0) {
        image.argb.push_back(0);
        continue;
      }
      const auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      image.argb.push_back(a << 24 | straight((p >> 16) & 0xFF) << 16 | straight((p >> 8) & 0xFF) << 8 |
                           straight(p & 0xFF));
    }
  }
  return image;
}

bool SetWindowIconFromImage(Hwnd hwnd, const char16_t* skin_path) {
  if (skin_path == nullptr)
    return false;
  const std::u16string path = GetThemeDir() + skin_path;
  return SetIconFromImage(hwnd, LoadImage(path.c_str(), 100, u"", u""));
}

bool SetWindowIconFromFile(Hwnd hwnd, const std::u16string& path) {
  return SetIconFromImage(hwnd, LoadImageFromFile(path, 100, u"", u""));
}

}  // namespace zuruva
