#include "platform/text/utf.h"

#include <gtest/gtest.h>

namespace vq::text {
namespace {

TEST(Utf, RoundTripsTextAndLoneSurrogates) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {"ascii", u"report.docx", "report.docx"},
      {"bmp", u"Отчёт 报告", "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE6\x8A\xA5\xE5\x91\x8A"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone high", std::u16string{u'a', char16_t(0xD800), u'b'},
       "a\xED\xA0\x80"
       "b"},
      {"lone low", std::u16string{char16_t(0xDC01)}, "\xED\xB0\x81"},
      {"swapped pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},
      {"nul inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_utf8(c.text), c.utf8);
    EXPECT_EQ(from_utf8(c.utf8), c.text);
  }
}

TEST(Utf, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(from_utf8("a\xFF"
                      "b"),
            u"a\uFFFD"
            "b");
  EXPECT_EQ(from_utf8("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong NUL is not text here
  EXPECT_EQ(from_utf8("\xE6\x8A"), u"\uFFFD\uFFFD");  // truncated sequence
}

TEST(Utf, LengthsAndCaseInsensitiveEquality) {
  EXPECT_EQ(u16_length(nullptr), 0u);
  EXPECT_EQ(u16_length(u"abc"), 3u);
  EXPECT_EQ(u16_from(nullptr), u"");
  // `equal` under Unicode folding; `ascii_equal` under ASCII case alone,
  // which the names of trust decisions use.
  struct Case {
    const char* name;
    std::u16string_view a, b;
    bool equal;
    bool ascii_equal;
  };
  const Case cases[] = {
      {"ascii", u"$Recycle.Bin", u"$RECYCLE.BIN", true, true},
      {"latin-1", u"ÄRGER", u"ärger", true, false},
      {"greek with tonos", u"Όνομα", u"όνομα", true, false},
      {"final sigma", u"ΛΈΞΙΣ", u"λέξις", true, false},
      {"cyrillic extended", u"Ґрунт", u"ґрунт", true, false},
      {"supplementary plane", u"\U00010400x", u"\U00010428X", true, false},
      {"same high surrogate, other letter", u"\U00010400", u"\U00010401", false, false},
      {"lone surrogates as they are",
       u"\xD801"
       u"a",
       u"\xD801"
       u"A",
       true, true},
      {"a pair spelt as units folds as its code point", u"\xD801\xDC00", u"\xD801\xDC28", true, false},
      {"lone surrogates differ", u"\xDC00", u"\xDC28", false, false},
      {"other letters", u"abc", u"abd", false, false},
      {"other lengths", u"abc", u"abcd", false, false},
      {"dotless i is not I", u"ıd", u"ID", false, false},
      {"dotless i for i", u"L\u0131nk", u"Link", false, false},
      {"dotted capital I for I", u"\u0130D", u"ID", false, false},
      {"long s for s", u"Corvix \u017Foftware", u"Corvix Software", true, false},
      {"Kelvin sign for K", u"\u212Aey", u"key", true, false},
      {"the units beside the letters stay apart", u"@[`{", u"`{@[", false, false},
      {"empty", u"", u"", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(equals_ignore_case(c.a, c.b), c.equal);
    EXPECT_EQ(equals_ignore_case(c.b, c.a), c.equal);
    EXPECT_EQ(equals_ignore_ascii_case(c.a, c.b), c.ascii_equal);
    EXPECT_EQ(equals_ignore_ascii_case(c.b, c.a), c.ascii_equal);
    const std::string a = to_utf8(c.a), b = to_utf8(c.b);
    EXPECT_EQ(equals_ignore_ascii_case(std::string_view(a), std::string_view(b)), c.ascii_equal) << "as UTF-8";
  }
}

}  // namespace
}  // namespace vq::text
