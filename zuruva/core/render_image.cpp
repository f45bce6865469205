// DrawImage of the cairo renderer: nine-grid pieces, tiles, a rounded
// centre, fade and rotation.
#include <cmath>

#include "zuruva/core/render_cairo.h"

namespace zuruva {
namespace {

bool Meets(const Rect& a, const Rect& b) { return !intersect(a, b).empty(); }

Rect Shrink(const Rect& r, const Rect& by) {
  return Rect{r.left + by.left, r.top + by.top, r.right - by.right, r.bottom - by.bottom};
}

// One piece: `src` (image pixels) scaled onto `dst` (device pixels), faded,
// rotated by `angle` degrees about the centre of `dst`. Sampling stays inside
// `src`, so neighbouring nine-grid pieces never bleed into each other.
void DrawPiece(cairo_t* cr, cairo_surface_t* image, const Rect& dst, const Rect& src, double alpha, int angle) {
  if (dst.empty() || src.empty())
    return;
  cairo_surface_t* part = cairo_surface_create_for_rectangle(image, src.left, src.top, src.width(), src.height());
  cairo_save(cr);
  const double cx = dst.left + dst.width() / 2.0;
  const double cy = dst.top + dst.height() / 2.0;
  if (angle != 0) {
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle * M_PI / 180.0);
    cairo_translate(cr, -cx, -cy);
  }
  cairo_rectangle(cr, dst.left, dst.top, dst.width(), dst.height());
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  const double sx = static_cast<double>(dst.width()) / src.width();
  const double sy = static_cast<double>(dst.height()) / src.height();
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, sx == 1.0 && sy == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(part);
}

struct ImageJob {
  cairo_t* cr;
  cairo_surface_t* image;
  Rect paint;  // device pixels
  double alpha;
  int angle;

  void Piece(const Rect& dst, const Rect& src) const {
    if (Meets(dst, paint))
      DrawPiece(cr, image, dst, src, alpha, angle);
  }
};

// Tiles of the source centre, unscaled along each tiled axis and stretched
// along the other; the last tile of a row or column is cut and shows only
// the left or top part of the source.
void DrawTiled(const ImageJob& job, const Rect& centre, const Rect& src, bool xtiled, bool ytiled) {
  const int tw = src.width(), th = src.height();
  if ((xtiled && tw <= 0) || (ytiled && th <= 0))
    return;
  const int step_x = xtiled ? tw : centre.width();
  const int step_y = ytiled ? th : centre.height();
  if (step_x <= 0 || step_y <= 0)
    return;
  for (int y = centre.top; y < centre.bottom; y += step_y) {
    const int h = std::min(step_y, centre.bottom - y);
    const int src_h = ytiled ? h : th;
    for (int x = centre.left; x < centre.right; x += step_x) {
      const int w = std::min(step_x, centre.right - x);
      const int src_w = xtiled ? w : tw;
      job.Piece(Rect{x, y, x + w, y + h}, Rect{src.left, src.top, src.left + src_w, src.top + src_h});
    }
  }
}

// The source centre stretched into a bitmap of the centre's size through a
// rounded clip, then drawn at the centre.
void DrawRoundedCentre(const ImageJob& job, const Rect& centre, const Rect& src, const Rect& radii, int border) {
  std::shared_ptr<Bitmap> temp = Bitmap::Create(centre.width(), centre.height());
  if (!temp)
    return;
  cairo_t* tc = cairo_create(temp->surface());
  AddRoundRectPath(tc, Rect{0, 0, centre.width(), centre.height()}, radii, border);
  cairo_clip(tc);
  DrawPiece(tc, job.image, Rect{0, 0, centre.width(), centre.height()}, src, job.alpha, 0);
  cairo_destroy(tc);
  const ImageJob plain{job.cr, temp->surface(), job.paint, 1.0, job.angle};
  plain.Piece(centre, Rect{0, 0, centre.width(), centre.height()});
}

}  // namespace

void RenderCairo::DrawImage(const Rect& paint, const Rect& radii, int border_width, std::shared_ptr<Bitmap> image,
                            const Rect& dest, const Rect& source, const Rect& dc, const Rect& sc, uint8_t fade,
                            bool xtiled, bool ytiled, int angle) {
  if (!image || !Meets(paint, dest))
    return;
  CairoContext cr = dc_.Begin();
  if (!cr)
    return;
  // Source rects never reach outside the image.
  const Rect src = intersect(source, Rect{0, 0, image->width(), image->height()});
  const Rect d = ToDevice(dest);
  const ImageJob job{cr.get(), image->surface(), ToDevice(paint), fade / 255.0, angle};
  const Rect centre = Shrink(d, dc);
  const Rect src_centre = Shrink(src, sc);
  if (Meets(centre, job.paint)) {
    if (xtiled || ytiled)
      DrawTiled(job, centre, src_centre, xtiled, ytiled);
    else if (IsAllZero(radii))
      job.Piece(centre, src_centre);
    else
      DrawRoundedCentre(job, centre, src_centre, radii, border_width);
  }
  const int l = sc.left, t = sc.top, r = sc.right, b = sc.bottom;
  if (l > 0 && t > 0)
    job.Piece({d.left, d.top, centre.left, centre.top}, {src.left, src.top, src_centre.left, src_centre.top});
  if (t > 0)
    job.Piece({centre.left, d.top, centre.right, centre.top},
              {src_centre.left, src.top, src_centre.right, src_centre.top});
  if (r > 0 && t > 0)
    job.Piece({centre.right, d.top, d.right, centre.top}, {src_centre.right, src.top, src.right, src_centre.top});
  if (l > 0)
    job.Piece({d.left, centre.top, centre.left, centre.bottom},
              {src.left, src_centre.top, src_centre.left, src_centre.bottom});
  if (r > 0)
    job.Piece({centre.right, centre.top, d.right, centre.bottom},
              {src_centre.right, src_centre.top, src.right, src_centre.bottom});
  if (l > 0 && b > 0)
    job.Piece({d.left, centre.bottom, centre.left, d.bottom},
              {src.left, src_centre.bottom, src_centre.left, src.bottom});
  if (b > 0)
    job.Piece({centre.left, centre.bottom, centre.right, d.bottom},
              {src_centre.left, src_centre.bottom, src_centre.right, src.bottom});
  if (r > 0 && b > 0)
    job.Piece({centre.right, centre.bottom, d.right, d.bottom},
              {src_centre.right, src_centre.bottom, src.right, src.bottom});
}

}  // namespace zuruva
