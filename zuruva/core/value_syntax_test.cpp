#include "zuruva/core/value_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zuruva/core/text_utils.h"

namespace zuruva {
namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

Pairs ParseAll(const char16_t* text) {
  Pairs pairs;
  ParseAttributeList(text, [&](const std::u16string& k, const std::u16string& v) { pairs.emplace_back(k, v); });
  return pairs;
}

TEST(ValueSyntaxTest, NumbersReadLikeTheCRuntime) {
  struct Case {
    const char16_t* text;
    int expected;
  } cases[] = {{u"42", 42},
               {u"  -7px", -7},
               {u"+3", 3},
               {u"true", 0},
               {u"", 0},
               {u"99999999999", 2147483647},
               {u"-99999999999", -2147483647 - 1},
               {u"-2147483648", -2147483647 - 1},
               {u"12,34", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(StrToInt(c.text), c.expected);
  }
  EXPECT_EQ(StrToInt(nullptr), 0);
  EXPECT_EQ(StrToUInt(u"300"), 300u);
  EXPECT_EQ(StrToUInt(u"-1"), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(StrToFloat(u" 0.75"), 0.75f);
  EXPECT_FLOAT_EQ(StrToFloat(u"abc"), 0.0f);
}

TEST(ValueSyntaxTest, SizesAndRectsSkipExactlyOneSeparator) {
  struct Case {
    const char* name;
    const char16_t* text;
    Rect expected;
  } cases[] = {
      {"commas", u"0,0,0,32", {0, 0, 0, 32}},
      {"any single separator", u"1;2;3;4", {1, 2, 3, 4}},
      {"missing numbers read 0", u"5", {5, 0, 0, 0}},
      {"two separators read a 0", u"1,,3,4", {1, 0, 3, 4}},
      {"negative values", u"-1,-1,-1,-1", {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseRect(c.text), c.expected);
  }
  EXPECT_EQ(ParseRect(nullptr), Rect{});
  EXPECT_EQ(ParseSize(u"640x480"), (Size{640, 480}));
  EXPECT_EQ(ParseSize(u"7"), (Size{7, 0}));
}

TEST(ValueSyntaxTest, AttributeListsGoOnOnlyAfterASpace) {
  struct Case {
    const char* name;
    const char16_t* text;
    Pairs expected;
  } cases[] = {
      {"two pairs", u"color='a' color1='b'", {{u"color", u"a"}, {u"color1", u"b"}}},
      {"a tab ends the list", u"color='a'\tcolor1='b'", {{u"color", u"a"}}},
      {"empty values are skipped", u"color=''", {}},
      {"two spaces between pairs", u"file='a.png'  scale='0.75'", {{u"file", u"a.png"}, {u"scale", u"0.75"}}},
      {"comma ends the list", u"file='a.png',scale='2'", {{u"file", u"a.png"}}},
      {"blanks around =", u"  mode = '1'", {{u"mode", u"1"}}},
      {"unterminated value keeps the pairs before", u"a='1' b='2", {{u"a", u"1"}}},
      {"a plain path is no list", u"../../image/a.svg", {}},
      {"a later key is reported again", u"a='1' a='2'", {{u"a", u"1"}, {u"a", u"2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseAll(c.text), c.expected);
  }
}

TEST(ValueSyntaxTest, DashStylesAndCommaSplits) {
  const DashStyle dash = ParseDashStyle(u"style='1' values='2,,3'");
  EXPECT_EQ(dash.style, 1);
  EXPECT_EQ(dash.values, (std::vector<float>{2, 0, 3}));
  EXPECT_EQ(dash.text, u"style='1' values='2,,3'");
  EXPECT_TRUE(ParseDashStyle(nullptr).values.empty());
  std::vector<std::u16string> out{u"unchanged"};
  EXPECT_FALSE(RegexSplit(u"", u",", out));
  EXPECT_EQ(out, std::vector<std::u16string>{u"unchanged"});
  ASSERT_TRUE(RegexSplit(u"1,2,", u",", out));
  EXPECT_EQ(out, (std::vector<std::u16string>{u"1", u"2"})) << "a trailing comma adds no piece";
}

TEST(TextUtilsTest, TrimReplaceAndLower) {
  std::u16string t = u"\t a b \r\n";
  TrimLeft(t);
  TrimRight(t);
  EXPECT_EQ(t, u"a b");
  std::u16string r = u"aaa";
  EXPECT_EQ(ReplaceAll(u"aa", u"b", r), 1);
  EXPECT_EQ(r, u"ba") << "no overlap";
  std::u16string grow = u"xx";
  EXPECT_EQ(ReplaceAll(u"x", u"xx", grow), 2) << "the scan goes on after the replacement";
  EXPECT_EQ(grow, u"xxxx");
  EXPECT_EQ(ToLower(u"AbÄ"), u"abÄ");
}

TEST(TextUtilsTest, FormattedTextsComeBackWhole) {
  for (size_t length : {size_t{1024}, size_t{5000}}) {
    SCOPED_TRACE(length);
    const std::u16string long_text(length, u'x');
    EXPECT_EQ(FormatString(u"%s", long_text), long_text);
  }
  EXPECT_EQ(FormatString(u"%s: %d%%", u"C:", 42), u"C:: 42%");
  std::u16string wide;
  ASSERT_TRUE(MultiByteToWideSz("确定", wide, CP_UTF8));
  EXPECT_EQ(wide, u"确定");
  EXPECT_FALSE(MultiByteToWideSz(nullptr, wide, CP_UTF8));
  EXPECT_TRUE(wide.empty());
}

}  // namespace
}  // namespace zuruva
