#include "zuruva/core/render_cairo.h"

#include <algorithm>
#include <cstring>

namespace zuruva {

IRender* CreateRender() { return new RenderCairo(); }

void DcClip::ClipRect(HDC dc, const Rect& rect) {
  if (dc == nullptr)
    return;
  const Point o = dc->window_org();
  dc->Save();
  dc->IntersectClip(offset(rect, -o.x, -o.y));
}

void DcClip::ClipRoundRect(HDC dc, const Rect& rect, int width, int height) {
  if (dc == nullptr)
    return;
  const Point o = dc->window_org();
  dc->Save();
  dc->IntersectClip(offset(rect, -o.x, -o.y), width, height);
}

void DcClip::ClearClip(HDC dc) {
  if (dc != nullptr)
    dc->Restore(-1);
}

AutoClip::AutoClip(IRender* render, const Rect& rect, bool enabled) : enabled_(enabled && render != nullptr) {
  if (enabled_) {
    render_ = render;
    render_->SetClip(rect);
  }
}

void AutoClip::End() {
  if (enabled_)
    render_->ClearClip();
  enabled_ = false;
}

Rect RenderCairo::ToDevice(const Rect& r) const {
  const Point o = dc_.window_org();
  return offset(r, -o.x, -o.y);
}

bool RenderCairo::Resize(int width, int height, bool) {
  if (width == width_ && height == height_)
    return false;
  dc_.SelectBitmap(nullptr);
  width_ = height_ = 0;
  if (width <= 0 || height <= 0)
    return false;
  std::shared_ptr<Bitmap> bitmap = Bitmap::Create(width, height);
  if (!bitmap)
    return false;
  dc_.SelectBitmap(std::move(bitmap));
  width_ = width;
  height_ = height;
  return true;
}

void RenderCairo::Clear() {
  if (dc_.bitmap()) {
    std::memset(dc_.bitmap()->data(), 0, static_cast<size_t>(dc_.bitmap()->stride()) * height_);
    dc_.bitmap()->MarkDirty();
  }
}

IRender* RenderCairo::Clone() {
  auto* copy = new RenderCairo();
  copy->Resize(width_, height_, true);
  copy->BitBlt(0, 0, width_, height_, &dc_, 0, 0, SRCCOPY);
  return copy;
}

std::shared_ptr<Bitmap> RenderCairo::ReleaseBitmap() {
  std::shared_ptr<Bitmap> bitmap = dc_.bitmap();
  dc_.SelectBitmap(nullptr);
  width_ = height_ = 0;
  return bitmap;
}

uint8_t* RenderCairo::GetBits() { return dc_.bitmap() ? dc_.bitmap()->data() : nullptr; }

template <typename F>
void RenderCairo::ForBandPixels(const Rect& rect, const Rect& band, F f) {
  if (!dc_.bitmap())
    return;
  const int left = std::max(rect.left, 0), right = std::min(rect.right, width_);
  const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, height_);
  uint8_t* bits = dc_.bitmap()->data();
  const int stride = dc_.bitmap()->stride();
  for (int y = top; y < bottom; ++y) {
    const bool row_in_band = y >= band.top && y < band.bottom;
    for (int x = left; x < right; ++x) {
      if (row_in_band || (x >= band.left && x < band.right))
        f(bits + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
    }
  }
  dc_.bitmap()->MarkDirty();
}

void RenderCairo::ClearRect(const Rect& rect, uint8_t value) {
  // Every pixel of the rect is in a band that covers all rows.
  ForBandPixels(rect, Rect{0, INT32_MIN, 0, INT32_MAX}, [value](uint8_t* px) { std::memset(px, value, 4); });
}

void RenderCairo::RestoreAlpha(const Rect& rect, const Rect& band) {
  ForBandPixels(rect, band, [](uint8_t* px) { px[3] = 255; });
}

void RenderCairo::ClearAlpha(const Rect& rect, const Rect& band, uint8_t key) {
  if (key == 0)
    return;
  ForBandPixels(rect, band, [key](uint8_t* px) {
    if (px[3] == key)
      px[3] = 0;
  });
}

int RenderCairo::SaveDC() {
  saved_state_ = dc_.Save();
  return saved_state_;
}

bool RenderCairo::RestoreDC() { return dc_.Restore(saved_state_); }

Point RenderCairo::OffsetWindowOrg(int dx, int dy) {
  const Point old = dc_.window_org();
  dc_.set_window_org(Point{old.x + dx, old.y + dy});
  return old;
}

Point RenderCairo::SetWindowOrg(int x, int y) {
  const Point old = dc_.window_org();
  dc_.set_window_org(Point{x, y});
  return old;
}

namespace {

// Copies (or blends) a logical area of one context into another, scaling
// when the sizes differ.
bool Transfer(Dc& target, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, cairo_operator_t op,
              double alpha, cairo_filter_t filter) {
  if (source == nullptr || !source->bitmap() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
    return false;
  CairoContext cr = target.Begin();
  if (!cr)
    return false;
  const Point to = target.window_org();
  const Point from = source->window_org();
  cairo_t* c = cr.get();
  cairo_rectangle(c, x - to.x, y - to.y, w, h);
  cairo_clip(c);
  cairo_translate(c, x - to.x, y - to.y);
  cairo_scale(c, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
  cairo_set_source_surface(c, source->bitmap()->surface(), -(sx - from.x), -(sy - from.y));
  cairo_pattern_set_filter(cairo_get_source(c), filter);
  cairo_set_operator(c, op);
  if (alpha >= 1.0)
    cairo_paint(c);
  else
    cairo_paint_with_alpha(c, alpha);
  return cairo_status(c) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool RenderCairo::BitBlt(int x, int y, int w, int h, HDC source, int sx, int sy, uint32_t rop) {
  if (rop != SRCCOPY)
    return false;
  return Transfer(dc_, x, y, w, h, source, sx, sy, w, h, CAIRO_OPERATOR_SOURCE, 1.0, CAIRO_FILTER_NEAREST);
}

bool RenderCairo::StretchBlt(int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, uint32_t rop) {
  if (rop != SRCCOPY)
    return false;
  return Transfer(dc_, x, y, w, h, source, sx, sy, sw, sh, CAIRO_OPERATOR_SOURCE, 1.0, CAIRO_FILTER_GOOD);
}

bool RenderCairo::AlphaBlend(int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, uint8_t alpha) {
  return Transfer(dc_, x, y, w, h, source, sx, sy, sw, sh, CAIRO_OPERATOR_OVER, alpha / 255.0,
                  sw == w && sh == h ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
}

}  // namespace zuruva
