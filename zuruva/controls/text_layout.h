// A TextStore laid out by pango: measuring, caret places, hit tests, line
// steps and drawing with the selection and the runs' colours and effects.
// Positions are in pixels from the layout's top-left corner and indices in
// UTF-16 units of the store. Lone surrogates show as U+FFFD and a password
// shows one bullet per character. UI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuruva/controls/text_store.h"
#include "zuruva/core/basics.h"
#include "zuruva/core/fonts.h"

typedef struct _PangoLayout PangoLayout;

namespace zuruva {

struct TextLayoutStyle {
  HFONT font = nullptr;         // null: a 12-pixel sans-serif face
  uint32_t color = 0xFF000000;  // text without a colour of its own
  uint32_t select_back = 0xFF3399FF;
  uint32_t select_text = 0xFFFFFFFF;
  bool wrap = true;  // word wrap at the width
  // Lines that do not wrap end in an ellipsis where they pass the width.
  bool end_ellipsis = false;
  bool password = false;
  int align = 0;  // 0 left, 1 centre, 2 right
  bool show_selection = true;
  uint32_t link_color = 0xFF0066CC;
  std::vector<std::pair<int32_t, int32_t>> links;  // unit ranges drawn as links
  bool operator==(const TextLayoutStyle&) const = default;
};

class TextLayout {
 public:
  TextLayout();
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Lays the store's text out for a width in pixels (0 or less: no limit).
  // Laying out a long text is costly: nothing is done when the text, its
  // runs, the selection, the style and the width are what they were.
  void Update(const TextStore& store, const TextLayoutStyle& style, int width);

  // Width and height of the laid-out text (one line's height when empty).
  Size NaturalSize() const;
  // The caret before unit `index`: x, top and bottom (right = x + 1).
  Rect CaretRect(int32_t index) const;
  // The unit index nearest to a point.
  int32_t HitTest(int x, int y) const;
  // The index `lines` lines above (negative) or below, at the same x; the
  // first or last line's end when it runs out of lines.
  int32_t LineStep(int32_t index, int lines) const;
  // Draws the text with its top-left corner at x, y.
  void Draw(cairo_t* cr, int x, int y) const;

 private:
  int ByteOf(int32_t index) const;
  int32_t UnitOf(int byte) const;

  // What the layout was last made of.
  struct Source {
    std::u16string text;
    std::vector<TextRun> runs;
    int32_t sel_min = 0;
    int32_t sel_max = 0;
    TextLayoutStyle style;
    int width = 0;
    bool operator==(const Source&) const = default;
  };

  PangoLayout* layout_ = nullptr;
  std::optional<Source> source_;
  std::vector<int> unit_byte_;  // byte offset of each unit, and of the end
};

}  // namespace zuruva
