#include "zuruva/core/bitmap.h"

#include <cairo.h>

namespace zuruva {

std::shared_ptr<Bitmap> Bitmap::Create(int width, int height) {
  if (!SizeAllowed(width, height))
    return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::make_shared<Bitmap>(s);
}

Bitmap::Bitmap(cairo_surface_t* surface) : surface_(surface) {}
Bitmap::~Bitmap() { cairo_surface_destroy(surface_); }

int Bitmap::width() const { return cairo_image_surface_get_width(surface_); }
int Bitmap::height() const { return cairo_image_surface_get_height(surface_); }
int Bitmap::stride() const { return cairo_image_surface_get_stride(surface_); }

uint8_t* Bitmap::data() {
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

void Bitmap::MarkDirty() { cairo_surface_mark_dirty(surface_); }

}  // namespace zuruva
