// A renderer that draws nothing and records each drawing call, so tests can
// check which operations a control's painting asks for, in which order and
// with which rects, names and colours. The window origin and clip calls are
// kept (origins shift the recorded rects the way a real surface would see
// them: recorded rects are device rects).
#pragma once

#include <string>
#include <vector>

#include "zuruva/core/render.h"

namespace zuruva::testing {

struct RenderCall {
  std::string op;
  Rect rect;  // the destination, moved by minus the window origin
  Rect radii;
  std::u16string name;  // colour name, second gradient name after '|'
  ARGB color = 0;
  int width = 0;
  int mode = 0;
  int fade = 0;
  std::u16string text;
  uint32_t format = 0;
};

class RecordingRender final : public IRender {
 public:
  std::vector<RenderCall> calls;
  // The ops of the calls, in order.
  std::vector<std::string> Ops() const;

  HDC GetDC() override { return &dc_; }
  bool Resize(int, int, bool) override { return false; }
  void Clear() override {}
  IRender* Clone() override { return nullptr; }
  std::shared_ptr<Bitmap> ReleaseBitmap() override { return nullptr; }
  uint8_t* GetBits() override { return nullptr; }
  int GetWidth() override { return 0; }
  int GetHeight() override { return 0; }
  void ClearRect(const Rect&, uint8_t) override {}
  void RestoreAlpha(const Rect&, const Rect&) override {}
  void ClearAlpha(const Rect&, const Rect&, uint8_t) override {}
  int SaveDC() override { return dc_.Save(); }
  bool RestoreDC() override { return dc_.Restore(-1); }
  Point OffsetWindowOrg(int dx, int dy) override;
  Point SetWindowOrg(int x, int y) override;
  Point GetWindowOrg() override { return dc_.window_org(); }
  void SetClip(const Rect& rect) override { clip_.ClipRect(&dc_, rect); }
  void SetRoundClip(const Rect&, int, int) override {}
  void ClearClip() override { clip_.ClearClip(&dc_); }
  bool BitBlt(int, int, int, int, HDC, int, int, uint32_t) override { return false; }
  bool StretchBlt(int, int, int, int, HDC, int, int, int, int, uint32_t) override { return false; }
  bool AlphaBlend(int x, int y, int w, int h, HDC, int, int, int, int, uint8_t alpha) override;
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
  RenderCall& Add(const char* op, const Rect& rect);

  Dc dc_;
  DcClip clip_;
};

}  // namespace zuruva::testing
