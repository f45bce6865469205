// A drawing context on a bitmap: what a GDI memory DC was to the renderer.
// It carries the window origin (logical point minus origin = pixel), a clip
// made of intersected rectangles and rounded rectangles in device pixels,
// and a stack of saved states. Drawing code asks it for a cairo context in
// device pixels with the clip applied. Owned by its renderer; UI thread only.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "zuruva/core/basics.h"
#include "zuruva/core/bitmap.h"

namespace zuruva {

struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoDestroy>;

class Dc {
 public:
  void SelectBitmap(std::shared_ptr<Bitmap> bitmap) { bitmap_ = std::move(bitmap); }
  const std::shared_ptr<Bitmap>& bitmap() const { return bitmap_; }

  Point window_org() const { return state_.origin; }
  void set_window_org(Point origin) { state_.origin = origin; }

  // Pushes the state; returns the new depth (a SaveDC result).
  int Save();
  // RestoreDC: a positive level returns to the state that Save returned it
  // for, a negative one pops that many; false for a level out of range.
  bool Restore(int level);

  // Intersects the clip with a device rectangle, or with a rounded one
  // whose corner ellipses are `ellipse_w` x `ellipse_h`.
  void IntersectClip(const Rect& device, int ellipse_w = 0, int ellipse_h = 0);

  // A context on the bitmap in device pixels, clipped; null without one.
  CairoContext Begin() const;
  // Applies the clip to a context of this DC (after a cairo_reset_clip).
  void ApplyClip(cairo_t* cr) const;

 private:
  struct ClipShape {
    Rect rect;
    int ellipse_w = 0;
    int ellipse_h = 0;
  };
  struct State {
    Point origin;
    std::vector<ClipShape> clips;
  };

  std::shared_ptr<Bitmap> bitmap_;
  State state_;
  std::vector<State> saved_;
};
using HDC = Dc*;

}  // namespace zuruva
