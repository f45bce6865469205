// The drawing surface of the framework: an offscreen 32-bit premultiplied
// ARGB bitmap with a drawing context, and the fill, line, image and text
// operations controls paint with. Each window owns one for its client area,
// and a control may own one as its offscreen cache. The surface keeps a real
// alpha channel (layered windows show it), so every operation leaves correct
// alpha behind.
//
// Colours are ARGB, not premultiplied. Rects are in logical coordinates;
// the window origin maps them to pixels (pixel = point - origin). Radii are
// a Rect of the left-top, right-top, right-bottom and left-bottom corner
// radii; all zeros is square. UI thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "zuruva/core/basics.h"
#include "zuruva/core/bitmap.h"
#include "zuruva/core/dc.h"
#include "zuruva/core/weak.h"

namespace zuruva {

// Raster operations of the copy calls.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;

// Gradient directions of FillGradient.
enum LinearGradientMode : int {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3,
};

// The operations, in their fixed order.
class IRender : public WeakBase {
 public:
  ~IRender() override = default;
  virtual HDC GetDC() = 0;
  // Makes, replaces or (for a zero size) removes the surface; false when
  // the size is unchanged or no surface was made. Surfaces are always
  // stored with rows from the top.
  virtual bool Resize(int width, int height, bool top_down) = 0;
  virtual void Clear() = 0;
  virtual IRender* Clone() = 0;
  virtual std::shared_ptr<Bitmap> ReleaseBitmap() = 0;
  virtual uint8_t* GetBits() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  // Pixel operations in buffer rows and columns, clamped to the surface.
  virtual void ClearRect(const Rect& rect, uint8_t value) = 0;
  virtual void RestoreAlpha(const Rect& rect, const Rect& band) = 0;
  virtual void ClearAlpha(const Rect& rect, const Rect& band, uint8_t key) = 0;
  virtual int SaveDC() = 0;
  virtual bool RestoreDC() = 0;
  virtual Point OffsetWindowOrg(int dx, int dy) = 0;
  virtual Point SetWindowOrg(int x, int y) = 0;
  virtual Point GetWindowOrg() = 0;
  virtual void SetClip(const Rect& rect) = 0;
  virtual void SetRoundClip(const Rect& rect, int width, int height) = 0;
  virtual void ClearClip() = 0;
  virtual bool BitBlt(int x, int y, int w, int h, HDC source, int sx, int sy, uint32_t rop) = 0;
  virtual bool StretchBlt(int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, uint32_t rop) = 0;
  virtual bool AlphaBlend(int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, uint8_t alpha) = 0;
  virtual void DrawImage(const Rect& paint, const Rect& radii, int border_width, std::shared_ptr<Bitmap> image,
                         const Rect& dest, const Rect& source, const Rect& dest_corners, const Rect& source_corners,
                         uint8_t fade, bool xtiled, bool ytiled, int angle) = 0;
  virtual void FillRectByName(const Rect& rect, const Rect& radii, const char16_t* name, uint8_t alpha) = 0;
  virtual void FillRect(const Rect& rect, const Rect& radii, ARGB color, uint8_t alpha) = 0;
  virtual void FillGradientByName(const Rect& rect, const Rect& radii, const char16_t* name1, const char16_t* name2,
                                  int mode, uint8_t alpha) = 0;
  virtual void FillGradient(const Rect& rect, const Rect& radii, ARGB color1, ARGB color2, int mode, uint8_t alpha) = 0;
  virtual void DrawStyledLine(const Rect& rect, int width, ARGB color, int dash_style,
                              const std::vector<float>& dash_values) = 0;
  virtual void DrawLine(const Rect& rect, int width, ARGB color) = 0;
  virtual void DrawRect(const Rect& rect, int width, ARGB color) = 0;
  virtual void DrawRoundRect(const Rect& rect, const Rect& radii, int width, ARGB color) = 0;
  virtual void DrawRoundRectByName(const Rect& rect, const Rect& radii, int width, const char16_t* name) = 0;
  virtual void DrawText(const Rect& rect, std::u16string_view text, ARGB color, const char16_t* font_id,
                        uint32_t format, int dpi_scale, uint8_t alpha, bool line_limit, bool use_gdi) = 0;
  virtual void DrawEllipseByName(const Rect& rect, int width, const char16_t* name) = 0;
  virtual void DrawEllipse(const Rect& rect, int width, ARGB color) = 0;
  virtual void FillEllipse(const Rect& rect, ARGB color) = 0;
  virtual Rect MeasureText(std::u16string_view text, const char16_t* font_id, uint32_t format, int dpi_scale, int width,
                           bool use_gdi) = 0;
};

// A new renderer without a surface; the caller owns it.
IRender* CreateRender();

// Clip regions on a drawing context. Every ClipRect or ClipRoundRect saves
// the context's state first, and ClearClip restores it, so clips nest like a
// stack and each must be matched by one ClearClip.
class IClip : public WeakBase {
 public:
  ~IClip() override = default;
  virtual void ClipRect(HDC dc, const Rect& rect) = 0;
  virtual void ClipRoundRect(HDC dc, const Rect& rect, int width, int height) = 0;
  virtual void ClearClip(HDC dc) = 0;
};

class DcClip final : public IClip {
 public:
  void ClipRect(HDC dc, const Rect& rect) override;
  void ClipRoundRect(HDC dc, const Rect& rect, int width, int height) override;
  void ClearClip(HDC dc) override;
};

// A scoped clip on a renderer: SetClip now (when enabled), ClearClip at the
// end of the scope or at End.
class AutoClip : public WeakBase {
 public:
  AutoClip(IRender* render, const Rect& rect, bool enabled = true);
  ~AutoClip() override { End(); }
  AutoClip(const AutoClip&) = delete;
  AutoClip& operator=(const AutoClip&) = delete;
  void End();

 private:
  IRender* render_ = nullptr;
  bool enabled_ = false;
};

}  // namespace zuruva
