#include "yybase/strings/utf_convert.h"

#include <gtest/gtest.h>

namespace YY::Base::Strings {
namespace {

TEST(Utf8ToUtf16Append, DecodesAndSubstitutes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"ascii", "Vaultiq", u"Vaultiq"},
      {"two-byte form", "\xC3\xA9", u"\u00E9"},
      {"three-byte form", "\xE4\xB8\xAD", u"\u4E2D"},
      {"four-byte form becomes a pair", "\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},
      {"cut short at the end: one ?", "\xE4\xB8", u"?"},
      {"cut four-byte form after text", "a\xF0\x9F\x98", u"a?"},
      {"stray continuation byte",
       "a\x80"
       "b",
       u"a?b"},
      {"lead byte 0xF8 and above", "\xF8\xFF", u"??"},
      {"missing continuation: ? then the next byte",
       "\xC3"
       "A",
       u"?A"},
      {"three-byte form of a lone high surrogate", "\xED\xA0\x80", std::u16string{0xD800}},
      {"three-byte form of a lone low surrogate", "\xED\xB0\x80", std::u16string{0xDC00}},
      {"overlong slash is not rejected", "\xC0\xAF", u"/"},
      {"NUL passes", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringW out;
    ASSERT_EQ(Utf8ToUtf16Append(c.bytes.data(), c.bytes.size(), &out), S_OK);
    EXPECT_EQ(std::u16string(out.View()), c.expected);
  }
}

TEST(Utf16ToUtf8Append, EncodesPairsAndReplacesLoneSurrogates) {
  struct Case {
    const char* name;
    std::u16string units;
    std::string expected;
  } cases[] = {
      {"ascii", u"abc", "abc"},
      {"two bytes", u"\u00E9", "\xC3\xA9"},
      {"private use U+E000", std::u16string{0xE000}, "\xEE\x80\x80"},
      {"pair D83D DE00", std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"lone low DC00", std::u16string{0xDC00}, "?"},
      {"lone high at the end", std::u16string{u'a', 0xD83D}, "a?"},
      {"high then text", std::u16string{0xD83D, u'x'}, "?x"},
      {"high then high then low", std::u16string{0xD83D, 0xD83D, 0xDE00}, "?\xF0\x9F\x98\x80"},
      {"two lone lows are two ?", std::u16string{0xDC00, 0xDC01}, "??"},
      {"low then a pair", std::u16string{0xDC00, 0xD83D, 0xDE00}, "?\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringA out;
    ASSERT_EQ(Utf16ToUtf8Append(c.units.data(), c.units.size(), &out), S_OK);
    EXPECT_EQ(std::string(out.View()), c.expected);
  }
}

TEST(UtfAppend, AppendsToWhatIsThereAndReportsErrors) {
  StringW wide(u"x=");
  ASSERT_EQ(Utf8ToUtf16Append("1", 1, &wide), S_OK);
  EXPECT_EQ(std::u16string(wide.View()), u"x=1");
  StringA narrow("y=");
  const StringA shared = narrow;
  ASSERT_EQ(Utf16ToUtf8Append(u"2", 1, &narrow), S_OK);
  EXPECT_EQ(std::string(narrow.View()), "y=2");
  EXPECT_EQ(std::string(shared.View()), "y=") << "a shared target is copied first";

  EXPECT_EQ(Utf8ToUtf16Append("a", 1, nullptr), E_POINTER);
  EXPECT_EQ(Utf16ToUtf8Append(u"a", 1, nullptr), E_POINTER);
  EXPECT_EQ(Utf8ToUtf16Append(nullptr, 0, &wide), S_OK);
  EXPECT_EQ(Utf16ToUtf8Append(u"", 0, &narrow), S_OK);

  SetStringAllocationLimitForTesting(0);
  EXPECT_EQ(Utf8ToUtf16Append("long enough to need a bigger buffer", 35, &wide), E_OUTOFMEMORY);
  EXPECT_EQ(Utf16ToUtf8Append(u"long enough to need a bigger buffer", 35, &narrow), E_OUTOFMEMORY);
  SetStringAllocationLimitForTesting(SIZE_MAX);
  EXPECT_EQ(std::u16string(wide.View()), u"x=1") << "a failure before the walk leaves the target";
  EXPECT_EQ(std::string(narrow.View()), "y=2");
}

}  // namespace
}  // namespace YY::Base::Strings
