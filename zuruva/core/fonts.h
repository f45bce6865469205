// Named fonts of the skin and their realised handles per DPI scale.
//
// Definitions come from the Font elements of "global.xml". A realised font
// is a pango font description (the face, an absolute em size in device
// pixels, weight and slant) plus underline and strikeout, which pango
// applies as attributes of the text; its handle is what GDI's HFONT was.
// The cache owns every handle; callers borrow them until Shutdown. UI
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

namespace zuruva {

class FontHandle {
 public:
  FontHandle(PangoFontDescription* description, bool underline, bool strikeout)
      : description_(description), underline_(underline), strikeout_(strikeout) {}
  ~FontHandle();
  FontHandle(const FontHandle&) = delete;
  FontHandle& operator=(const FontHandle&) = delete;

  const PangoFontDescription* description() const { return description_; }
  bool underline() const { return underline_; }
  bool strikeout() const { return strikeout_; }

 private:
  PangoFontDescription* description_;
  bool underline_;
  bool strikeout_;
};
using HFONT = const FontHandle*;

// A font definition (no handle) or a cached font (with its handle and the
// DPI-scaled size).
struct _Font {
  std::unique_ptr<FontHandle> font;
  std::u16string unused;
  std::u16string face;
  int size = 0;  // em height in pixels
  int bold = 0;
  int underline = 0;
  int strikeout = 0;
  int italic = 0;
};

// What the face "system" stands for: the system's UI face first, then
// whatever sans-serif face fontconfig prefers.
inline constexpr const char16_t* kSystemFace = u"微软雅黑,sans-serif";
// Face names are cut to this many characters, the longest a face name can be.
inline constexpr size_t kMaxFaceChars = 31;

// 1 for a null id or face, 2 when the id's hash is already defined, else 0.
// A non-zero is_default makes the id the default font id.
int DefineFont(const char16_t* id, const char16_t* face, int size, int bold, int underline, int strikeout, int italic,
               int is_default);
// The handle for a font id at a DPI scale in percent (null or empty id:
// the default font); null when the id has no definition.
HFONT GetFont(const char16_t* id, int dpi_scale);
// Makes and caches a font under the key text; null when a text is null, the
// key is already cached or the font cannot be made.
HFONT CreateCachedFont(const char16_t* key_text, const char16_t* face, int size, int bold, int underline, int strikeout,
                       int italic);
// Deletes every cached handle and forgets the definitions and the default.
void ClearFonts();
std::u16string GetDefaultFontId();

}  // namespace zuruva
