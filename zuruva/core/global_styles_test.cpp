#include "zuruva/core/global_styles.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include "zuruva/core/fonts.h"
#include "zuruva/core/hash_name.h"

namespace zuruva {
namespace {

// Walks a global.xml text as LoadGlobal does.
void LoadStyles(const char16_t* xml) {
  XmlDocument doc;
  ASSERT_EQ(LoadXmlDocument(xml, doc), 0);
  for (const XmlElement& e : doc.Root().Children()) {
    const std::u16string tag = e.Tag();
    if (tag == u"Font")
      AddFont(e);
    else if (tag == u"Color")
      AddColor(e);
    else if (tag == u"Theme")
      AddTheme(e);
  }
}

TEST(HashNameTest, IsFnv1aOfTheUtf16LeBytes) {
  EXPECT_EQ(HashName(u""), 0x811C9DC5u);
  uint32_t a = 0x811C9DC5u;
  for (uint8_t byte : {0x41, 0x00})
    a = (a ^ byte) * 16777619u;
  EXPECT_EQ(HashName(u"A"), a);
  EXPECT_NE(HashName(u"A"), HashName(u"a"));
}

TEST(GlobalStylesTest, ColoursReadTheHexAfterTheFirstCharacterAndTheFirstWins) {
  LoadStyles(
      u"<Global>"
      u"<Color name='gs_shadow' value='#26000000'/><Color name='gs_text' value='#ff333333'/>"
      u"<Color name='gs_six' value='#333333'/><Color name='gs_text' value='#ff000000'/>"
      u"<Color name='gs_empty' value=''/><Color name='gs_junk' value='#12zz'/>"
      u"<color name='gs_lower_tag' value='#ffffffff'/></Global>");
  struct Case {
    const char16_t* name;
    ARGB expected;
  } cases[] = {{u"gs_shadow", 0x26000000}, {u"gs_text", 0xFF333333}, {u"gs_six", 0x00333333}, {u"gs_empty", 0},
               {u"gs_junk", 0x12},         {u"gs_lower_tag", 0},     {u"gs_unknown", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.name).size());
    EXPECT_EQ(GetColor(c.name), c.expected);
  }
  EXPECT_EQ(GetColor(nullptr), 0u);
}

TEST(GlobalStylesTest, ThemesKeepTheirAttributesInOrderWithoutTheName) {
  LoadStyles(
      u"<Global><Theme name='gs_btn' height='32' width='80'/><Theme name='gs_btn' height='1'/>"
      u"<Theme height='5'/><Theme width='6'/></Global>");
  EXPECT_EQ(GetTheme(u"gs_btn"), u"height=\"32\" width=\"80\"");
  EXPECT_EQ(GetTheme(u""), u"height=\"5\"") << "a theme without name is stored under the empty name, once";
  EXPECT_EQ(GetTheme(u"gs_none"), u"");
  EXPECT_EQ(GetTheme(nullptr), u"");
}

TEST(GlobalStylesTest, FontsScaleWithDpiAndBoldIsBold) {
  LoadStyles(
      u"<Global><Font id='gs_system_13' name='SYSTEM' size='13'/>"
      u"<Font id='gs_bold' name='DejaVu Sans' size='12' bold='1'/>"
      u"<Font id='gs_word' name='DejaVu Sans' size='12' bold='true' italic='2'/>"
      u"<Font id='gs_long' name='A face name much longer than thirty-one characters' size='9'/></Global>");
  const HFONT at150 = GetFont(u"gs_system_13", 150);
  ASSERT_NE(at150, nullptr);
  EXPECT_EQ(pango_font_description_get_size(at150->description()), 20 * PANGO_SCALE) << "MulDiv(13, 150, 100)";
  EXPECT_TRUE(pango_font_description_get_size_is_absolute(at150->description()));
  EXPECT_STREQ(pango_font_description_get_family(at150->description()), "微软雅黑,sans-serif");
  EXPECT_EQ(GetFont(u"gs_system_13", 150), at150) << "one handle per id and scale";
  EXPECT_NE(GetFont(u"gs_system_13", 100), at150);
  EXPECT_EQ(pango_font_description_get_weight(GetFont(u"gs_bold", 100)->description()), PANGO_WEIGHT_BOLD);
  const HFONT word = GetFont(u"gs_word", 100);
  EXPECT_EQ(pango_font_description_get_weight(word->description()), PANGO_WEIGHT_NORMAL) << "true reads as 0";
  EXPECT_EQ(pango_font_description_get_style(word->description()), PANGO_STYLE_ITALIC);
  EXPECT_EQ(std::string(pango_font_description_get_family(GetFont(u"gs_long", 100)->description())).size(), 31u);
  EXPECT_EQ(GetFont(u"gs_unknown", 100), nullptr);
  EXPECT_EQ(DefineFont(u"gs_bold", u"x", 1, 0, 0, 0, 0, 0), 2);
  EXPECT_EQ(DefineFont(nullptr, u"x", 1, 0, 0, 0, 0, 0), 1);
}

TEST(GlobalStylesTest, TheDefaultFontServesAnEmptyId) {
  ClearFonts();
  EXPECT_EQ(GetFont(u"", 100), nullptr) << "no default and no font without id";
  ASSERT_EQ(DefineFont(u"", u"DejaVu Sans", 10, 0, 0, 0, 0, 0), 0);
  EXPECT_NE(GetFont(nullptr, 100), nullptr) << "a font without id answers the empty id";
  ClearFonts();
  ASSERT_EQ(DefineFont(u"gs_default", u"DejaVu Sans", 10, 0, 1, 1, 0, 1), 0);
  const HFONT font = GetFont(nullptr, 100);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, GetFont(u"gs_default", 100));
  EXPECT_TRUE(font->underline());
  EXPECT_TRUE(font->strikeout());
  ClearFonts();
}

TEST(GlobalStylesTest, ColourValuesAreNamesOrKeyLists) {
  struct Case {
    const char* name;
    const char16_t* text;
    std::u16string color, color1, color2;
    int mode;
    Rect dest;
  } cases[] = {
      {"plain name", u"color_333333", u"color_333333", u"", u"", 0, {}},
      {"gradient", u"color1='a' color2='b' mode='1'", u"", u"a", u"b", 1, {}},
      {"half a gradient", u"color1='a'", u"color1='a'", u"a", u"", 0, {}},
      {"colour with an area", u"color='c' dest='1,2,3,4'", u"c", u"", u"", 0, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColorInfo info = ParseColorInfo(c.text);
    EXPECT_EQ(info.text, c.text);
    EXPECT_EQ(info.color, c.color);
    EXPECT_EQ(info.color1, c.color1);
    EXPECT_EQ(info.color2, c.color2);
    EXPECT_EQ(info.mode, c.mode);
    EXPECT_EQ(info.dest, c.dest);
    EXPECT_EQ(info.IsGradient(), !c.color1.empty() && !c.color2.empty());
  }
  EXPECT_TRUE(ParseColorInfo(nullptr).text.empty());
  StateColors colors;
  EXPECT_FALSE(colors.HasHot());
  EXPECT_NE(colors.Find(1), nullptr) << "asking adds an empty hot entry";
  colors[1] = ParseColorInfo(u"hot");
  EXPECT_TRUE(colors.HasHot());
}

}  // namespace
}  // namespace zuruva
