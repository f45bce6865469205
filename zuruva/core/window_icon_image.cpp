#include "zuruva/core/window_icon_image.h"

#include <algorithm>
#include <vector>

#include "platform/window/window_icon_pixels.h"
#include "zuruva/core/bitmap.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/image_info.h"
#include "zuruva/core/image_loader.h"

namespace zuruva {
namespace {

// Cairo's premultiplied B, G, R, A to the straight R, G, B, A of an icon.
bool SetIconFromImage(Hwnd hwnd, const std::shared_ptr<ImageInfo>& image) {
  const std::shared_ptr<Bitmap> frame = image ? image->GetFrame(0) : nullptr;
  if (!frame)
    return false;
  const int width = frame->width();
  const int height = frame->height();
  if (width < 1 || height < 1 || width > vq::win::kMaxWindowIconSide || height > vq::win::kMaxWindowIconSide)
    return false;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const uint8_t* rows = frame->data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = rows + static_cast<size_t>(y) * static_cast<size_t>(frame->stride());
    uint8_t* out = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      const unsigned alpha = in[3];
      for (int c = 0; c < 3; ++c)
        out[c] = alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (in[2 - c] * 255u + alpha / 2) / alpha));
      out[3] = static_cast<uint8_t>(alpha);
    }
  }
  return vq::win::set_window_icon(hwnd, width, height, rgba);
}

}  // namespace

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
