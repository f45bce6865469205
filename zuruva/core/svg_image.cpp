// SVG images: parsed by librsvg at 96 dpi and rasterised once, at the final
// device size, so they are drawn unscaled.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

#include "zuruva/core/global_styles.h"
#include "zuruva/core/image_info.h"

namespace zuruva {
namespace {

struct HandleUnref {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};

// The drawing's size in CSS pixels: its width and height, or its view box
// when it gives no size.
bool IntrinsicSize(RsvgHandle* handle, double* w, double* h) {
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, w, h))
    return true;
  gboolean has_viewbox = FALSE;
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &has_viewbox, &viewbox);
  if (!has_viewbox)
    return false;
  *w = viewbox.width;
  *h = viewbox.height;
  return true;
}

// Every visible pixel takes the colour's red, green and blue and keeps its
// own alpha (premultiplied again by that alpha).
void Tint(Bitmap& bitmap, ARGB color) {
  uint8_t* data = bitmap.data();
  for (int y = 0; y < bitmap.height(); ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * bitmap.stride());
    for (int x = 0; x < bitmap.width(); ++x) {
      const uint32_t a = row[x] >> 24;
      if (a == 0)
        continue;
      const uint32_t r = (RedOf(color) * a + 127) / 255;
      const uint32_t g = (GreenOf(color) * a + 127) / 255;
      const uint32_t b = (BlueOf(color) * a + 127) / 255;
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  bitmap.MarkDirty();
}

std::shared_ptr<ImageInfo> RasterizeSvg(RsvgHandle* handle, const std::u16string& path, int dpi_scale,
                                        const std::u16string& color, const std::u16string& scale) {
  double svg_w = 0, svg_h = 0;
  if (!IntrinsicSize(handle, &svg_w, &svg_h) || !std::isfinite(svg_w) || !std::isfinite(svg_h))
    return nullptr;
  const double w = std::trunc(svg_w);
  const double h = std::trunc(svg_h);
  const double factor = ImageScaleFactor(dpi_scale, scale);
  const double bw = std::trunc(w * factor);
  const double bh = std::trunc(h * factor);
  if (w <= 0 || h <= 0 ||
      !Bitmap::SizeAllowed(static_cast<int64_t>(std::min(bw, 1e9)), static_cast<int64_t>(std::min(bh, 1e9))))
    return nullptr;
  std::shared_ptr<Bitmap> bitmap = Bitmap::Create(static_cast<int>(bw), static_cast<int>(bh));
  if (!bitmap)
    return nullptr;
  cairo_t* cr = cairo_create(bitmap->surface());
  const RsvgRectangle viewport{0, 0, w * factor, h * factor};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, nullptr);
  cairo_destroy(cr);
  if (!drawn)
    return nullptr;
  if (!color.empty())
    Tint(*bitmap, GetColor(color.c_str()));
  std::shared_ptr<ImageInfo> image = ImageInfo::Make();
  image->set_path(path);
  image->set_size(bitmap->width(), bitmap->height());
  image->set_svg(true);
  image->SetBitmap(std::move(bitmap));
  return image;
}

}  // namespace

std::shared_ptr<ImageInfo> LoadSvgFromMemory(std::span<const uint8_t> bytes, const std::u16string& path, int dpi_scale,
                                             const std::u16string& color, const std::u16string& scale) {
  if (bytes.empty())
    return nullptr;
  std::unique_ptr<RsvgHandle, HandleUnref> handle(rsvg_handle_new_from_data(bytes.data(), bytes.size(), nullptr));
  if (!handle)
    return nullptr;
  rsvg_handle_set_dpi(handle.get(), 96);
  return RasterizeSvg(handle.get(), path, dpi_scale, color, scale);
}

std::shared_ptr<ImageInfo> LoadSvgFromFile(const std::u16string& path, int dpi_scale, const std::u16string& color,
                                           const std::u16string& scale) {
  const auto bytes = ReadSkinFile(path);
  if (!bytes)
    return nullptr;
  return LoadSvgFromMemory(*bytes, path, dpi_scale, color, scale);
}

}  // namespace zuruva
