// The size of an image file and fitting an image into a box of an image
// control, keeping its aspect ratio.
//
// Image files are outside input: a file is read only up to kMaxImageFileBytes
// and only its header is decoded (PNG, JPEG, BMP, GIF and the other formats
// stb_image knows). Any thread for the size; FitImageToBox on the UI thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/window/win_types.h"

inline constexpr uint64_t kMaxImageFileBytes = uint64_t{64} << 20;

// From the file when the path is not empty and the file exists, otherwise
// from `stream` when it holds bytes. True with the pixel size when an image
// header came out.
bool GetImageSize(std::u16string_view path, std::span<const uint8_t> stream, int* width, int* height);

// Where an image of width x height goes in a box: scaled by the larger of
// width / (box width - 2) and height / (box height - 2), so it fits the box
// less 2 pixels (grown when smaller), centred: margin left and top the
// leftover halves, right and bottom 1. All sizes truncated.
struct ImageFit {
  int width = 0;
  int height = 0;
  vq::win::Rect margin;
};
// False (nothing to fit) for an empty image or a box of 2 pixels or less.
bool ComputeImageFit(int image_width, int image_height, float box_width, float box_height, ImageFit* fit);

// Sets an image control (SetWidth, SetHeight, SetMargin with a Rect pointer,
// SetBkImage with the path) to show the file fitted into the box. Nothing
// when the file or the control is missing or the file is no image.
template <typename ImageControl>
void FitImageToBox(const std::u16string& path, float box_width, float box_height, ImageControl* control) {
  int width = 0, height = 0;
  ImageFit fit;
  if (control == nullptr || !GetImageSize(path, {}, &width, &height) ||
      !ComputeImageFit(width, height, box_width, box_height, &fit))
    return;
  control->SetWidth(fit.width);
  control->SetHeight(fit.height);
  control->SetMargin(&fit.margin);
  control->SetBkImage(path.c_str());
}
