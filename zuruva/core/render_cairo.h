// The renderer on cairo. Every drawing operation works in device pixels: it
// moves the given rects by minus the window origin, takes a cairo context
// on the surface with the context's clip applied, draws, and lets go of the
// context. Cairo's pixel centres lie at half coordinates, so a shape given
// in whole pixels covers exactly its pixels; lines are drawn through pixel
// centres, and shapes inset by half a pixel stay centred in their rect.
#pragma once

#include "zuruva/core/fonts.h"
#include "zuruva/core/render.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace zuruva {

class RenderCairo final : public IRender {
 public:
  RenderCairo() = default;
  ~RenderCairo() override = default;

  HDC GetDC() override { return &dc_; }
  bool Resize(int width, int height, bool top_down) override;
  void Clear() override;
  IRender* Clone() override;
  std::shared_ptr<Bitmap> ReleaseBitmap() override;
  uint8_t* GetBits() override;
  int GetWidth() override { return width_; }
  int GetHeight() override { return height_; }
  void ClearRect(const Rect& rect, uint8_t value) override;
  void RestoreAlpha(const Rect& rect, const Rect& band) override;
  void ClearAlpha(const Rect& rect, const Rect& band, uint8_t key) override;
  int SaveDC() override;
  bool RestoreDC() override;
  Point OffsetWindowOrg(int dx, int dy) override;
  Point SetWindowOrg(int x, int y) override;
  Point GetWindowOrg() override { return dc_.window_org(); }
  void SetClip(const Rect& rect) override { clip_.ClipRect(&dc_, rect); }
  void SetRoundClip(const Rect&, int, int) override {}
  void ClearClip() override { clip_.ClearClip(&dc_); }
  bool BitBlt(int x, int y, int w, int h, HDC source, int sx, int sy, uint32_t rop) override;
  bool StretchBlt(int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, uint32_t rop) override;
  bool AlphaBlend(int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, uint8_t alpha) override;
  void DrawImage(const Rect& paint, const Rect& radii, int border_width, std::shared_ptr<Bitmap> image,
                 const Rect& dest, const Rect& source, const Rect& dest_corners, const Rect& source_corners,
                 uint8_t fade, bool xtiled, bool ytiled, int angle) override;
  void FillRectByName(const Rect& rect, const Rect& radii, const char16_t* name, uint8_t alpha) override;
  void FillRect(const Rect& rect, const Rect& radii, ARGB color, uint8_t alpha) override;
  void FillGradientByName(const Rect& rect, const Rect& radii, const char16_t* name1, const char16_t* name2, int mode,
                          uint8_t alpha) override;
  void FillGradient(const Rect& rect, const Rect& radii, ARGB color1, ARGB color2, int mode, uint8_t alpha) override;
  void DrawStyledLine(const Rect& rect, int width, ARGB color, int dash_style,
                      const std::vector<float>& dash_values) override;
  void DrawLine(const Rect& rect, int width, ARGB color) override;
  void DrawRect(const Rect& rect, int width, ARGB color) override;
  void DrawRoundRect(const Rect& rect, const Rect& radii, int width, ARGB color) override;
  void DrawRoundRectByName(const Rect& rect, const Rect& radii, int width, const char16_t* name) override;
  void DrawText(const Rect& rect, std::u16string_view text, ARGB color, const char16_t* font_id, uint32_t format,
                int dpi_scale, uint8_t alpha, bool line_limit, bool use_gdi) override;
  void DrawEllipseByName(const Rect& rect, int width, const char16_t* name) override;
  void DrawEllipse(const Rect& rect, int width, ARGB color) override;
  void FillEllipse(const Rect& rect, ARGB color) override;
  Rect MeasureText(std::u16string_view text, const char16_t* font_id, uint32_t format, int dpi_scale, int width,
                   bool use_gdi) override;

 private:
  // A rect moved into device pixels.
  Rect ToDevice(const Rect& r) const;
  // Calls `f` on the pixels of rect (clamped) whose column is in the band's
  // columns or whose row is in its rows.
  template <typename F>
  void ForBandPixels(const Rect& rect, const Rect& band, F f);

  Dc dc_;
  DcClip clip_;
  int saved_state_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Sets a colour as the source, its alpha byte scaled by alpha / 255
// (truncated) when alpha is below 255.
void SetSourceArgb(cairo_t* cr, ARGB color, uint8_t alpha = 255);
// The round-rect outline: the rect inset by w / 2; with radii, a further
// half pixel in and arcs clamped to half the size; a square with four equal
// radii of half its side is a circle.
void AddRoundRectPath(cairo_t* cr, const Rect& rect, const Rect& radii, double inset);
// Gives a pango context the renderer's fixed text options (every text
// layout of the framework uses them, so text measures as it is drawn).
void SetFontOptions(PangoContext* context);
// Sets a layout's font, or the framework's fallback when there is none.
void SetLayoutFont(PangoLayout* layout, HFONT font);

}  // namespace zuruva
