// Compositing and PNG output for the headless desktop: window images stacked
// bottom to top on a desktop background, each clipped to its window, its
// ancestors and its window region; layered images blended with their own
// alpha and the window's constant alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/desktop.h"
#include "platform/window/win_types.h"

namespace vq::win {

// 32-bit premultiplied pixels, one uint32 each: 0xAARRGGBB.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Layer {
  WindowView view;
  const Image* image = nullptr;
  bool layered = false;  // blend by alpha; otherwise the image is opaque
  uint8_t constant_alpha = 255;
};

Image composite_desktop(const Rect& screen, uint32_t background, const std::vector<Layer>& layers);
// An opaque image ignores the alpha bytes.
bool write_png(const Image& image, bool opaque, const std::string& path);

}  // namespace vq::win
