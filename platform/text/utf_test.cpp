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
  struct Case {
    const char* name;
    std::u16string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"ascii", u"$Recycle.Bin", u"$RECYCLE.BIN", true},
      {"latin-1", u"ÄRGER", u"ärger", true},
      {"greek with tonos", u"Όνομα", u"όνομα", true},
      {"final sigma", u"ΛΈΞΙΣ", u"λέξις", true},
      {"cyrillic extended", u"Ґрунт", u"ґрунт", true},
      {"supplementary plane", u"\U00010400x", u"\U00010428X", true},
      {"same high surrogate, other letter", u"\U00010400", u"\U00010401", false},
      {"lone surrogates as they are",
       u"\xD801"
       u"a",
       u"\xD801"
       u"A",
       true},
      {"a pair spelt as units folds as its code point", u"\xD801\xDC00", u"\xD801\xDC28", true},
      {"lone surrogates differ", u"\xDC00", u"\xDC28", false},
      {"other letters", u"abc", u"abd", false},
      {"other lengths", u"abc", u"abcd", false},
      {"dotless i is not I", u"ıd", u"ID", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(equals_ignore_case(c.a, c.b), c.equal);
    EXPECT_EQ(equals_ignore_case(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace vq::text
