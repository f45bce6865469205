#include "zuruva/controls/text_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace zuruva {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineFont(u"tl_13", u"system", 13, 0, 0, 0, 0, 0);
    style_.font = GetFont(u"tl_13", 100);
    ASSERT_NE(style_.font, nullptr);
  }

  void Lay(const std::u16string& text, int width = 0) {
    store_.SetText(text);
    layout_.Update(store_, style_, width);
  }

  TextStore store_;
  TextLayoutStyle style_;
  TextLayout layout_;
};

TEST_F(TextLayoutTest, CaretPlacesAndHitTestsAgree) {
  const struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"latin", u"abc"},
      {"cyrillic", u"Привет"},
      {"chinese", u"中文字"},
      {"surrogate pair", u"a\U0001F600b"},
      {"lone surrogate",
       u"a\xD800"
       u"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.text);
    EXPECT_EQ(layout_.CaretRect(0).left, 0);
    int previous = -1;
    for (int32_t i = 0; i <= store_.length(); i = store_.NextChar(i)) {
      const Rect caret = layout_.CaretRect(i);
      EXPECT_GT(caret.left, previous) << "index " << i;
      EXPECT_GT(caret.bottom, caret.top);
      EXPECT_EQ(layout_.HitTest(caret.left, (caret.top + caret.bottom) / 2), i);
      previous = caret.left;
      if (i == store_.length())
        break;
    }
    EXPECT_EQ(layout_.CaretRect(store_.length()).left, layout_.NaturalSize().cx);
  }
}

TEST_F(TextLayoutTest, HitTestNeverLandsInsideAPair) {
  Lay(u"\U0001F600\U0001F600");
  const int mid = (layout_.CaretRect(0).left + layout_.CaretRect(2).left) / 2;
  for (int x = 0; x <= layout_.NaturalSize().cx; ++x) {
    const int32_t index = layout_.HitTest(x, 5);
    EXPECT_EQ(index % 2, 0) << "x " << x;
  }
  EXPECT_LE(layout_.HitTest(mid - 1, 5), 2);
}

TEST_F(TextLayoutTest, NaturalSizeFollowsLinesAndWrapping) {
  Lay(u"one");
  const Size one = layout_.NaturalSize();
  Lay(u"one\rtwo");
  EXPECT_EQ(layout_.NaturalSize().cy, 2 * one.cy);
  Lay(u"");
  EXPECT_EQ(layout_.NaturalSize().cy, one.cy);
  EXPECT_EQ(layout_.NaturalSize().cx, 0);
  Lay(u"many words that wrap", 40);
  EXPECT_GT(layout_.NaturalSize().cy, 2 * one.cy);
  style_.wrap = false;
  Lay(u"many words that wrap", 40);
  EXPECT_EQ(layout_.NaturalSize().cy, one.cy);
}

TEST_F(TextLayoutTest, LineStepKeepsTheColumn) {
  Lay(u"abcd\rabcd\rab");
  EXPECT_EQ(layout_.LineStep(2, 1), 7);
  EXPECT_EQ(layout_.LineStep(7, -1), 2);
  EXPECT_EQ(layout_.LineStep(8, 1), 12);  // the last line is shorter
  EXPECT_EQ(layout_.LineStep(2, -1), 0);
  EXPECT_EQ(layout_.LineStep(11, 1), store_.length());
}

TEST_F(TextLayoutTest, PasswordShowsOneBulletPerCharacter) {
  style_.password = true;
  Lay(u"iii");
  const int narrow = layout_.NaturalSize().cx;
  Lay(u"WWW");
  EXPECT_EQ(layout_.NaturalSize().cx, narrow);
  Lay(u"W\U0001F600");
  EXPECT_EQ(layout_.NaturalSize().cx * 3, narrow * 2);
}

TEST_F(TextLayoutTest, RightAlignmentEndsAtTheWidth) {
  style_.align = 2;
  Lay(u"abc", 200);
  EXPECT_EQ(layout_.CaretRect(store_.length()).left, 200);
}

// The dominant channel among the inked pixels of columns [from, to).
char DominantChannel(cairo_surface_t* surface, int from, int to) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  long sums[3] = {0, 0, 0};
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = from; x < to; ++x) {
      sums[0] += (row[x] >> 16) & 0xFF;
      sums[1] += (row[x] >> 8) & 0xFF;
      sums[2] += row[x] & 0xFF;
    }
  }
  if (sums[0] == 0 && sums[1] == 0 && sums[2] == 0)
    return '-';
  if (sums[0] > sums[1] && sums[0] > sums[2])
    return 'r';
  return sums[1] > sums[2] ? 'g' : 'b';
}

TEST_F(TextLayoutTest, RunsAndSelectionAreDrawnInTheirColours) {
  style_.color = 0xFF0000FF;
  style_.select_back = 0xFF00C000;
  style_.select_text = 0xFF00FF00;
  Lay(u"MMMMMMMMM");
  store_.SetSel(0, 3);
  store_.SetSelectionFormat(CharFormat{true, 0xFFFF0000, 0});
  store_.SetSel(6, 9);
  layout_.Update(store_, style_, 0);
  const int a = layout_.CaretRect(3).left;
  const int b = layout_.CaretRect(6).left;
  const int end = layout_.NaturalSize().cx;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, end + 4, 30);
  cairo_t* cr = cairo_create(surface);
  layout_.Draw(cr, 0, 0);
  cairo_destroy(cr);
  EXPECT_EQ(DominantChannel(surface, 1, a - 1), 'r');
  EXPECT_EQ(DominantChannel(surface, a + 1, b - 1), 'b');
  EXPECT_EQ(DominantChannel(surface, b + 1, end - 1), 'g');
  EXPECT_EQ(DominantChannel(surface, end + 1, end + 4), '-');
  cairo_surface_destroy(surface);
}

// A line cut at the width ends in an ellipsis and keeps its runs' colours;
// wrapped text and a layout without a width are never cut.
TEST_F(TextLayoutTest, AnEllipsisEndsALineLongerThanTheWidth) {
  const struct {
    const char* name;
    bool wrap, ellipsis;
    int width;
    bool cut;
  } cases[] = {
      {"cut", false, true, 80, true},
      {"no ellipsis asked", false, false, 80, false},
      {"wrapped", true, true, 80, false},
      {"no width", false, true, 0, false},
  };
  const std::u16string text = u"MMMMMMMMMMMMMMMMMMMMMMMM";
  style_.color = 0xFF0000FF;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    style_.wrap = c.wrap;
    style_.end_ellipsis = c.ellipsis;
    Lay(text);
    const Size one_line = layout_.NaturalSize();
    store_.SetSel(0, 3);
    store_.SetSelectionFormat(CharFormat{true, 0xFFFF0000, 0});
    store_.SetSel(0, 0);
    layout_.Update(store_, style_, c.width);
    const Size size = layout_.NaturalSize();
    if (c.cut) {
      EXPECT_LE(size.cx, c.width);
      EXPECT_GT(size.cx, c.width - 20) << "the ellipsis uses the room there is";
      EXPECT_EQ(size.cy, one_line.cy);
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.width + 20, 30);
      cairo_t* cr = cairo_create(surface);
      layout_.Draw(cr, 0, 0);
      cairo_destroy(cr);
      EXPECT_EQ(DominantChannel(surface, 1, layout_.CaretRect(3).left - 1), 'r');
      EXPECT_EQ(DominantChannel(surface, c.width + 1, c.width + 20), '-') << "nothing past the width";
      cairo_surface_destroy(surface);
    } else if (c.wrap) {
      EXPECT_LE(size.cx, c.width);
      EXPECT_GT(size.cy, one_line.cy) << "wrapped, not cut";
    } else {
      EXPECT_EQ(size.cx, one_line.cx) << "the whole line";
    }
  }
}

}  // namespace
}  // namespace zuruva
