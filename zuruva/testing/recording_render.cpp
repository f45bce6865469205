#include "zuruva/testing/recording_render.h"

namespace zuruva::testing {

std::vector<std::string> RecordingRender::Ops() const {
  std::vector<std::string> ops;
  for (const RenderCall& c : calls)
    ops.push_back(c.op);
  return ops;
}

RenderCall& RecordingRender::Add(const char* op, const Rect& rect) {
  const Point o = dc_.window_org();
  RenderCall call;
  call.op = op;
  call.rect = offset(rect, -o.x, -o.y);
  calls.push_back(call);
  return calls.back();
}

Point RecordingRender::OffsetWindowOrg(int dx, int dy) {
  const Point old = dc_.window_org();
  dc_.set_window_org(Point{old.x + dx, old.y + dy});
  return old;
}

Point RecordingRender::SetWindowOrg(int x, int y) {
  const Point old = dc_.window_org();
  dc_.set_window_org(Point{x, y});
  return old;
}

bool RecordingRender::AlphaBlend(int x, int y, int w, int h, HDC, int, int, int, int, uint8_t alpha) {
  Add("AlphaBlend", Rect{x, y, x + w, y + h}).fade = alpha;
  return true;
}

void RecordingRender::DrawImage(const Rect&, const Rect& radii, int border_width, std::shared_ptr<Bitmap>,
                                const Rect& dest, const Rect&, const Rect&, const Rect&, uint8_t fade, bool, bool,
                                int) {
  RenderCall& c = Add("DrawImage", dest);
  c.radii = radii;
  c.width = border_width;
  c.fade = fade;
}

void RecordingRender::FillRectByName(const Rect& rect, const Rect& radii, const char16_t* name, uint8_t) {
  RenderCall& c = Add("FillRectByName", rect);
  c.radii = radii;
  c.name = name != nullptr ? name : u"";
}

void RecordingRender::FillRect(const Rect& rect, const Rect& radii, ARGB color, uint8_t) {
  RenderCall& c = Add("FillRect", rect);
  c.radii = radii;
  c.color = color;
}

void RecordingRender::FillGradientByName(const Rect& rect, const Rect& radii, const char16_t* name1,
                                         const char16_t* name2, int mode, uint8_t) {
  RenderCall& c = Add("FillGradientByName", rect);
  c.radii = radii;
  c.name = std::u16string(name1) + u"|" + name2;
  c.mode = mode;
}

void RecordingRender::FillGradient(const Rect& rect, const Rect& radii, ARGB color1, ARGB, int mode, uint8_t) {
  RenderCall& c = Add("FillGradient", rect);
  c.radii = radii;
  c.color = color1;
  c.mode = mode;
}

void RecordingRender::DrawStyledLine(const Rect& rect, int width, ARGB color, int dash_style,
                                     const std::vector<float>&) {
  RenderCall& c = Add("DrawStyledLine", rect);
  c.width = width;
  c.color = color;
  c.mode = dash_style;
}

void RecordingRender::DrawLine(const Rect& rect, int width, ARGB color) {
  RenderCall& c = Add("DrawLine", rect);
  c.width = width;
  c.color = color;
}

void RecordingRender::DrawRect(const Rect& rect, int width, ARGB color) {
  RenderCall& c = Add("DrawRect", rect);
  c.width = width;
  c.color = color;
}

void RecordingRender::DrawRoundRect(const Rect& rect, const Rect& radii, int width, ARGB color) {
  RenderCall& c = Add("DrawRoundRect", rect);
  c.radii = radii;
  c.width = width;
  c.color = color;
}

void RecordingRender::DrawRoundRectByName(const Rect& rect, const Rect& radii, int width, const char16_t* name) {
  RenderCall& c = Add("DrawRoundRectByName", rect);
  c.radii = radii;
  c.width = width;
  c.name = name != nullptr ? name : u"";
}

void RecordingRender::DrawText(const Rect& rect, std::u16string_view text, ARGB color, const char16_t* font_id,
                               uint32_t format, int, uint8_t, bool, bool) {
  RenderCall& c = Add("DrawText", rect);
  c.text = text;
  c.color = color;
  c.name = font_id != nullptr ? font_id : u"";
  c.format = format;
}

void RecordingRender::DrawEllipseByName(const Rect& rect, int width, const char16_t* name) {
  RenderCall& c = Add("DrawEllipseByName", rect);
  c.width = width;
  c.name = name != nullptr ? name : u"";
}

void RecordingRender::DrawEllipse(const Rect& rect, int width, ARGB color) {
  RenderCall& c = Add("DrawEllipse", rect);
  c.width = width;
  c.color = color;
}

void RecordingRender::FillEllipse(const Rect& rect, ARGB color) { Add("FillEllipse", rect).color = color; }

Rect RecordingRender::MeasureText(std::u16string_view, const char16_t*, uint32_t, int, int, bool) { return Rect{}; }

}  // namespace zuruva::testing
