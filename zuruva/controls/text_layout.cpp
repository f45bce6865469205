#include "zuruva/controls/text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/text/utf.h"
#include "zuruva/core/render_cairo.h"

namespace zuruva {
namespace {

constexpr char32_t kBullet = 0x25CF;

// The store's text as pango gets it, and the byte where each unit starts
// (the low half of a pair shares its high half's start).
std::string DisplayText(const std::u16string& text, bool password, std::vector<int>& unit_byte) {
  std::string out;
  unit_byte.assign(text.size() + 1, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    unit_byte[i] = static_cast<int>(out.size());
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      unit_byte[i + 1] = unit_byte[i];
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    } else if (c == u'\r') {
      c = u'\n';
    }
    vq::text::append_utf8(out, password && c != u'\n' ? kBullet : c);
  }
  unit_byte[text.size()] = static_cast<int>(out.size());
  return out;
}

void InsertAttribute(PangoAttrList* list, PangoAttribute* attribute, int start, int end) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attribute);
}

guint16 Channel(uint32_t color, int shift) { return static_cast<guint16>(((color >> shift) & 0xFF) * 257); }

void InsertColor(PangoAttrList* list, uint32_t color, int start, int end) {
  InsertAttribute(list, pango_attr_foreground_new(Channel(color, 16), Channel(color, 8), Channel(color, 0)), start,
                  end);
  InsertAttribute(list, pango_attr_foreground_alpha_new(Channel(color, 24)), start, end);
}

void InsertEffects(PangoAttrList* list, uint32_t effects, int start, int end) {
  if (effects & kEffectBold)
    InsertAttribute(list, pango_attr_weight_new(PANGO_WEIGHT_BOLD), start, end);
  if (effects & kEffectItalic)
    InsertAttribute(list, pango_attr_style_new(PANGO_STYLE_ITALIC), start, end);
  if (effects & kEffectUnderline)
    InsertAttribute(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
  if (effects & kEffectStrikeOut)
    InsertAttribute(list, pango_attr_strikethrough_new(TRUE), start, end);
}

// The byte `trailing` characters past `byte`, as pango's hit tests report
// a position inside or after a character.
int ByteAfter(PangoLayout* layout, int byte, int trailing) {
  const char* text = pango_layout_get_text(layout);
  const char* p = text + byte;
  for (; trailing > 0 && *p != '\0'; --trailing)
    p = g_utf8_next_char(p);
  return static_cast<int>(p - text);
}

}  // namespace

TextLayout::TextLayout() {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  SetFontOptions(context);
  layout_ = pango_layout_new(context);
  g_object_unref(context);
  unit_byte_.assign(1, 0);
}

TextLayout::~TextLayout() { g_object_unref(layout_); }

void TextLayout::Update(const TextStore& store, const TextLayoutStyle& style, int width) {
  Source source{store.text(), store.Runs(), store.sel_min(), store.sel_max(), style, width};
  if (source_ == source)
    return;
  source_ = std::move(source);
  const std::string utf8 = DisplayText(store.text(), style.password, unit_byte_);
  pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
  SetLayoutFont(layout_, style.font);
  const bool cut = style.end_ellipsis && !style.wrap && width > 0;
  pango_layout_set_width(layout_, (style.wrap || cut) && width > 0 ? width * PANGO_SCALE : -1);
  pango_layout_set_ellipsize(layout_, cut ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout_, style.align == 1   ? PANGO_ALIGN_CENTER
                                      : style.align == 2 ? PANGO_ALIGN_RIGHT
                                                         : PANGO_ALIGN_LEFT);

  PangoAttrList* list = pango_attr_list_new();
  const int end_byte = unit_byte_.back();
  InsertColor(list, style.color, 0, end_byte);
  if (style.font != nullptr && style.font->underline())
    InsertAttribute(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, end_byte);
  if (style.font != nullptr && style.font->strikeout())
    InsertAttribute(list, pango_attr_strikethrough_new(TRUE), 0, end_byte);
  for (const TextRun& run : source_->runs) {
    const int start = ByteOf(run.start);
    const int end = ByteOf(run.start + run.length);
    if (run.format.has_color)
      InsertColor(list, run.format.color, start, end);
    InsertEffects(list, run.format.effects, start, end);
  }
  for (const auto& [first, last] : style.links) {
    InsertColor(list, style.link_color, ByteOf(first), ByteOf(last));
    InsertAttribute(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), ByteOf(first), ByteOf(last));
  }
  if (style.show_selection && store.has_selection()) {
    const int start = ByteOf(store.sel_min());
    const int end = ByteOf(store.sel_max());
    InsertColor(list, style.select_text, start, end);
    const uint32_t back = style.select_back;
    InsertAttribute(list, pango_attr_background_new(Channel(back, 16), Channel(back, 8), Channel(back, 0)), start, end);
    InsertAttribute(list, pango_attr_background_alpha_new(Channel(back, 24)), start, end);
  }
  pango_layout_set_attributes(layout_, list);
  pango_attr_list_unref(list);
}

int TextLayout::ByteOf(int32_t index) const {
  return unit_byte_[std::clamp<size_t>(static_cast<size_t>(std::max(index, 0)), 0, unit_byte_.size() - 1)];
}

int32_t TextLayout::UnitOf(int byte) const {
  const auto it = std::lower_bound(unit_byte_.begin(), unit_byte_.end(), byte);
  return static_cast<int32_t>(std::min<size_t>(it - unit_byte_.begin(), unit_byte_.size() - 1));
}

Size TextLayout::NaturalSize() const {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout_, nullptr, &logical);
  return Size{logical.width, logical.height};
}

Rect TextLayout::CaretRect(int32_t index) const {
  PangoRectangle strong;
  pango_layout_get_cursor_pos(layout_, ByteOf(index), &strong, nullptr);
  const int x = PANGO_PIXELS(strong.x);
  const int top = PANGO_PIXELS(strong.y);
  return Rect{x, top, x + 1, top + PANGO_PIXELS(strong.height)};
}

int32_t TextLayout::HitTest(int x, int y) const {
  int byte = 0;
  int trailing = 0;
  pango_layout_xy_to_index(layout_, x * PANGO_SCALE, y * PANGO_SCALE, &byte, &trailing);
  return UnitOf(ByteAfter(layout_, byte, trailing));
}

int32_t TextLayout::LineStep(int32_t index, int lines) const {
  int line = 0;
  int x = 0;
  pango_layout_index_to_line_x(layout_, ByteOf(index), FALSE, &line, &x);
  const int count = pango_layout_get_line_count(layout_);
  const int target = line + lines;
  if (target < 0)
    return 0;
  if (target >= count)
    return static_cast<int32_t>(unit_byte_.size() - 1);
  PangoLayoutLine* row = pango_layout_get_line_readonly(layout_, target);
  int byte = 0;
  int trailing = 0;
  pango_layout_line_x_to_index(row, x, &byte, &trailing);
  return UnitOf(ByteAfter(layout_, byte, trailing));
}

void TextLayout::Draw(cairo_t* cr, int x, int y) const {
  cairo_save(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout_);
  cairo_restore(cr);
}

}  // namespace zuruva
