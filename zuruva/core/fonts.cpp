#include "zuruva/core/fonts.h"

#include <pango/pango.h>

#include <cstdlib>
#include <map>

#include "platform/text/utf.h"
#include "zuruva/core/basics.h"
#include "zuruva/core/hash_name.h"
#include "zuruva/core/text_utils.h"

namespace zuruva {
namespace {

constexpr int kStockFontPixels = 11;

struct FontTables {
  std::map<uint32_t, std::shared_ptr<_Font>> definitions;
  std::map<uint32_t, std::shared_ptr<_Font>> cache;
  std::u16string default_id;
};

FontTables& Tables() {
  static FontTables tables;
  return tables;
}

std::u16string FaceFor(std::u16string_view face) {
  if (ToLower(face) == u"system")
    return kSystemFace;
  return std::u16string(face.substr(0, kMaxFaceChars));
}

}  // namespace

FontHandle::~FontHandle() { pango_font_description_free(description_); }

int DefineFont(const char16_t* id, const char16_t* face, int size, int bold, int underline, int strikeout, int italic,
               int is_default) {
  if (id == nullptr || face == nullptr)
    return 1;
  const uint32_t key = HashName(id);
  FontTables& t = Tables();
  if (t.definitions.contains(key))
    return 2;
  auto def = std::make_shared<_Font>();
  def->face = FaceFor(face);
  def->size = size;
  def->bold = bold;
  def->underline = underline;
  def->strikeout = strikeout;
  def->italic = italic;
  t.definitions.emplace(key, std::move(def));
  if (is_default != 0)
    t.default_id = id;
  return 0;
}

HFONT GetFont(const char16_t* id, int dpi_scale) {
  FontTables& t = Tables();
  const std::u16string font_id = (id == nullptr || *id == 0) ? t.default_id : std::u16string(id);
  const std::u16string key_text = FormatString(u"%s_factor_%d", font_id, dpi_scale);
  const auto cached = t.cache.find(HashName(key_text));
  if (cached != t.cache.end())
    return cached->second->font.get();
  const auto def = t.definitions.find(HashName(font_id));
  if (def == t.definitions.end())
    return nullptr;
  const _Font& d = *def->second;
  const int size = dpi_scale == 100 ? d.size : MulDiv(d.size, dpi_scale, 100);
  return CreateCachedFont(key_text.c_str(), d.face.c_str(), size, d.bold, d.underline, d.strikeout, d.italic);
}

HFONT CreateCachedFont(const char16_t* key_text, const char16_t* face, int size, int bold, int underline, int strikeout,
                       int italic) {
  if (key_text == nullptr || face == nullptr)
    return nullptr;
  const uint32_t key = HashName(key_text);
  FontTables& t = Tables();
  if (t.cache.contains(key))
    return nullptr;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, vq::text::to_utf8(face).c_str());
  // A height of 0 asks for the stock GUI font's height; a negative one (a
  // cell height) is taken as the em height.
  const int em = size == 0 ? kStockFontPixels : std::abs(size);
  pango_font_description_set_absolute_size(desc, static_cast<double>(em) * PANGO_SCALE);
  // A bold font is simply bold: the stock weight plus 700 would leave the
  // valid range of weights.
  pango_font_description_set_weight(desc, bold != 0 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, italic != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  auto font = std::make_shared<_Font>();
  font->font = std::make_unique<FontHandle>(desc, underline != 0, strikeout != 0);
  font->face = face;
  font->size = size;
  font->bold = bold;
  font->underline = underline;
  font->strikeout = strikeout;
  font->italic = italic;
  HFONT handle = font->font.get();
  t.cache.emplace(key, std::move(font));
  return handle;
}

void ClearFonts() {
  FontTables& t = Tables();
  t.cache.clear();
  t.definitions.clear();
  t.default_id.clear();
}

std::u16string GetDefaultFontId() { return Tables().default_id; }

}  // namespace zuruva
