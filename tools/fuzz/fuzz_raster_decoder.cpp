// An image file from a skin or a preview (PNG, JPEG, BMP, GIF and what else
// the decoder recognises) decoded into bitmaps; the GIF block walk alone as
// well. A decoded image has frames of its own size within Bitmap's bounds,
// and no more GIF frames than the walk counted.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "zuruva/core/raster_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
  if (size)
    std::memcpy(file.get(), data, size);
  const std::span<const uint8_t> bytes(file.get(), size);
  const std::optional<zuruva::GifLayout> layout = zuruva::ScanGif(bytes);
  const std::optional<zuruva::DecodedImage> image = zuruva::DecodeRaster(bytes);
  if (!image)
    return 0;
  if (image->frames.empty() || !zuruva::Bitmap::SizeAllowed(image->width, image->height))
    abort();
  for (const auto& frame : image->frames) {
    if (!frame || frame->width() != image->width || frame->height() != image->height)
      abort();
  }
  if (layout && static_cast<int>(image->frames.size()) > layout->frames)
    abort();
  return 0;
}
