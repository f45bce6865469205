// vq_render_svg_png SVG PNG SIDE: draws an SVG file into a SIDE x SIDE PNG
// with transparency. The build makes the program's icon.png with it from
// the skin's window icon, so the two never differ.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

int main(int argc, char** argv) {
  const int side = argc == 4 ? std::atoi(argv[3]) : 0;
  if (side <= 0 || side > 4096) {
    std::fprintf(stderr, "usage: vq_render_svg_png SVG PNG SIDE (1-4096)\n");
    return 2;
  }
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(argv[1], &error);
  if (handle == nullptr) {
    std::fprintf(stderr, "vq_render_svg_png: %s: %s\n", argv[1], error ? error->message : "cannot read");
    return 1;
  }
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
  std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
  const RsvgRectangle viewport{0, 0, static_cast<double>(side), static_cast<double>(side)};
  const bool drawn = rsvg_handle_render_document(handle, cr.get(), &viewport, &error);
  g_object_unref(handle);
  if (!drawn || cairo_surface_write_to_png(surface.get(), argv[2]) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "vq_render_svg_png: cannot draw %s into %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
