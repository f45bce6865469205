#include "platform/window/headless_compositor.h"

#include <cairo.h>

#include <memory>

namespace vq::win {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo only reads through this view; the const cast is its API's.
SurfacePtr wrap(const Image& image, bool opaque) {
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data()));
  return SurfacePtr(cairo_image_surface_create_for_data(data, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                        image.width, image.height, image.width * 4));
}

void clip_to(cairo_t* cr, const Rect& screen, const Rect& r) {
  cairo_rectangle(cr, r.left - screen.left, r.top - screen.top, r.width(), r.height());
  cairo_clip(cr);
}

void draw_layer(cairo_t* cr, const Rect& screen, const Layer& layer) {
  if (layer.image == nullptr || layer.image->pixels.empty())
    return;
  const Rect area = intersect(layer.view.screen_rect, layer.view.clip);
  if (area.empty())
    return;
  cairo_save(cr);
  clip_to(cr, screen, area);
  if (layer.view.region) {
    for (const Rect& r : layer.view.region->rects()) {
      cairo_rectangle(cr, r.left - screen.left, r.top - screen.top, r.width(), r.height());
    }
    cairo_clip(cr);
  }
  SurfacePtr source = wrap(*layer.image, !layer.layered);
  cairo_set_source_surface(cr, source.get(), layer.view.screen_rect.left - screen.left,
                           layer.view.screen_rect.top - screen.top);
  if (layer.layered) {
    cairo_paint_with_alpha(cr, layer.constant_alpha / 255.0);
  } else {
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

}  // namespace

Image composite_desktop(const Rect& screen, uint32_t background, const std::vector<Layer>& layers) {
  Image out;
  out.width = screen.width();
  out.height = screen.height();
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, background);
  if (out.pixels.empty())
    return out;
  SurfacePtr target = wrap(out, false);
  ContextPtr cr(cairo_create(target.get()));
  for (const Layer& layer : layers)
    draw_layer(cr.get(), screen, layer);
  cairo_surface_flush(target.get());
  return out;
}

bool write_png(const Image& image, bool opaque, const std::string& path) {
  if (image.pixels.empty())
    return false;
  SurfacePtr surface = wrap(image, opaque);
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace vq::win
