// Text of the cairo renderer, laid out by pango. Both of the designs' text
// paths draw through pango and differ where they did: the GDI path wraps
// only with DT_WORDBREAK, strips "&" prefixes unless DT_NOPREFIX, and uses
// the colour's alpha alone; the other path wraps unless DT_SINGLELINE,
// scales the colour's alpha by the alpha argument (keeping it below 255) and
// can show whole lines only.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/text/utf.h"
#include "zuruva/core/fonts.h"
#include "zuruva/core/render_cairo.h"
#include "zuruva/core/text_format.h"

namespace zuruva {
namespace {

constexpr int kFallbackFontPixels = 12;

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;

ContextPtr MeasuringContext() {
  ContextPtr context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  SetFontOptions(context.get());
  return context;
}

struct TextSpec {
  std::string utf8;
  PangoAttrList* attributes = nullptr;  // owned by the layout once set
};

// The text as pango gets it; on the GDI path "&x" shows x underlined and
// "&&" shows "&".
TextSpec PrepareText(std::u16string_view text, uint32_t format, bool use_gdi) {
  TextSpec spec;
  const std::string utf8 = vq::text::to_utf8(text);
  if (!use_gdi || (format & DT_NOPREFIX)) {
    spec.utf8 = utf8;
    return spec;
  }
  spec.attributes = pango_attr_list_new();
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '&' || i + 1 == utf8.size()) {
      spec.utf8.push_back(utf8[i]);
      continue;
    }
    ++i;
    if (utf8[i] == '&') {
      spec.utf8.push_back('&');
      continue;
    }
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const size_t end = std::min(utf8.size(), i + length);
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(spec.utf8.size());
    spec.utf8.append(utf8, i, end - i);
    underline->end_index = static_cast<guint>(spec.utf8.size());
    pango_attr_list_insert(spec.attributes, underline);
    i = end - 1;
  }
  return spec;
}

void ApplyFont(PangoLayout* layout, HFONT font, PangoAttrList* attributes) {
  SetLayoutFont(layout, font);
  PangoAttrList* list = attributes != nullptr ? attributes : pango_attr_list_new();
  if (font != nullptr && font->underline())
    pango_attr_list_insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font != nullptr && font->strikeout())
    pango_attr_list_insert(list, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
}

bool Wraps(uint32_t format, bool use_gdi) {
  if (format & DT_SINGLELINE)
    return false;
  return !use_gdi || (format & DT_WORDBREAK);
}

PangoEllipsizeMode Ellipsis(uint32_t format, bool use_gdi) {
  if (format & DT_END_ELLIPSIS)
    return PANGO_ELLIPSIZE_END;
  if (use_gdi && (format & DT_WORD_ELLIPSIS))
    return PANGO_ELLIPSIZE_END;
  if (use_gdi && (format & DT_PATH_ELLIPSIS))
    return PANGO_ELLIPSIZE_MIDDLE;
  return PANGO_ELLIPSIZE_NONE;
}

// A layout of the text for a box `width` x `height` pixels (a width of 0 or
// less has no limit; a height of 0 or less none either).
LayoutPtr BuildLayout(PangoContext* context, std::u16string_view text, HFONT font, uint32_t format, int width,
                      int height, bool use_gdi) {
  LayoutPtr layout(pango_layout_new(context));
  TextSpec spec = PrepareText(text, format, use_gdi);
  pango_layout_set_text(layout.get(), spec.utf8.data(), static_cast<int>(spec.utf8.size()));
  ApplyFont(layout.get(), font, spec.attributes);
  pango_layout_set_single_paragraph_mode(layout.get(), (format & DT_SINGLELINE) != 0);
  const bool wraps = Wraps(format, use_gdi);
  const PangoEllipsizeMode ellipsis = Ellipsis(format, use_gdi);
  // Pango counts in 1/1024 pixel in an int: wider boxes are as good as unlimited.
  width = std::min(width, INT_MAX / PANGO_SCALE);
  height = std::min(height, INT_MAX / PANGO_SCALE);
  if (width > 0 && (wraps || ellipsis != PANGO_ELLIPSIZE_NONE)) {
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout.get(), ellipsis);
    // Wrapped text is cut (with its ellipsis) at the last line that fits a
    // height, and keeps every line without one; unwrapped text stays one
    // line per paragraph.
    int limit = -1;
    if (wraps)
      limit = height > 0 ? height * PANGO_SCALE : INT_MAX;
    pango_layout_set_height(layout.get(), limit);
  }
  if (format & DT_CENTER)
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  else if (format & DT_RIGHT)
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
  return layout;
}

// The height of the lines that fit whole into `height`.
int WholeLinesHeight(PangoLayout* layout, int height) {
  int fitting = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int bottom = PANGO_PIXELS_CEIL(logical.y + logical.height);
    if (bottom > height)
      break;
    fitting = bottom;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return fitting;
}

}  // namespace

// Fixed rendering options, so text looks and measures the same whatever
// the desktop's settings: greyscale anti-aliasing (sub-pixel colours would
// break the alpha channel), slight hinting, whole-pixel advances.
void SetFontOptions(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

void SetLayoutFont(PangoLayout* layout, HFONT font) {
  if (font != nullptr) {
    pango_layout_set_font_description(layout, font->description());
    return;
  }
  PangoFontDescription* fallback = pango_font_description_from_string("sans-serif");
  pango_font_description_set_absolute_size(fallback, kFallbackFontPixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, fallback);
  pango_font_description_free(fallback);
}

bool UseFontConfigFile(const std::string& path) {
  FcConfig* config = FcConfigCreate();
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return false;
  }
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (map == nullptr) {
    FcConfigDestroy(config);
    return false;
  }
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  FcConfigDestroy(config);  // the font map keeps its own reference
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
  g_object_unref(map);
  return true;
}

void RenderCairo::DrawText(const Rect& rect, std::u16string_view text, ARGB color, const char16_t* font_id,
                           uint32_t format, int dpi_scale, uint8_t alpha, bool line_limit, bool use_gdi) {
  if (text.empty())
    return;
  CairoContext cr = dc_.Begin();
  if (!cr)
    return;
  cairo_t* c = cr.get();
  const Rect r = ToDevice(rect);
  ContextPtr context(pango_cairo_create_context(c));
  SetFontOptions(context.get());
  LayoutPtr layout =
      BuildLayout(context.get(), text, GetFont(font_id, dpi_scale), format, r.width(), r.height(), use_gdi);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  double x = r.left;
  if (pango_layout_get_width(layout.get()) < 0) {
    if (format & DT_CENTER)
      x = r.left + (r.width() - logical.width) / 2.0;
    else if (format & DT_RIGHT)
      x = r.right - logical.width;
  }
  double y = r.top;
  if (format & DT_VCENTER)
    y = r.top + (r.height() - logical.height) / 2.0;
  else if (format & DT_BOTTOM)
    y = r.bottom - logical.height;
  if (!(format & DT_NOCLIP)) {
    int clip_height = r.height();
    if (line_limit && !use_gdi)
      clip_height = WholeLinesHeight(layout.get(), r.height());
    cairo_rectangle(c, r.left, r.top, r.width(), clip_height);
    cairo_clip(c);
  }
  if (use_gdi) {
    SetSourceArgb(c, color);
  } else {
    const int a = std::min(254, static_cast<int>(AlphaOf(color) / 255.0 * alpha));
    SetSourceArgb(c, (color & 0x00FFFFFFu) | static_cast<ARGB>(a) << 24);
  }
  cairo_move_to(c, std::round(x), std::round(y));
  pango_cairo_show_layout(c, layout.get());
}

Rect RenderCairo::MeasureText(std::u16string_view text, const char16_t* font_id, uint32_t format, int dpi_scale,
                              int width, bool use_gdi) {
  ContextPtr context = MeasuringContext();
  const HFONT font = GetFont(font_id, dpi_scale);
  PangoRectangle logical;
  if (use_gdi) {
    const int limit = width > 0 ? width : INT_MAX / PANGO_SCALE;
    LayoutPtr layout = BuildLayout(context.get(), text, font, format, limit, 0, true);
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    return Rect{0, 0, logical.width, logical.height};
  }
  LayoutPtr layout = BuildLayout(context.get(), text, font, format, width > 0 ? width : 0, 0, false);
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  double w = static_cast<double>(logical.width) / PANGO_SCALE;
  double h = static_cast<double>(logical.height) / PANGO_SCALE;
  if (width > 0) {
    w = std::min(w, static_cast<double>(width));
    if (format & DT_SINGLELINE) {
      LayoutPtr sample = BuildLayout(context.get(), u"测试", font, format, 0, 0, false);
      PangoRectangle line;
      pango_layout_get_extents(sample.get(), nullptr, &line);
      h = static_cast<double>(line.height) / PANGO_SCALE;
    }
  }
  return Rect{0, 0, static_cast<int>(w + 1), static_cast<int>(h + 1)};
}

}  // namespace zuruva
