#include "common/text_utils.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <set>

namespace {

TEST(WideToUtf8, OwnEncoderTable) {
  struct Case {
    const char* name;
    std::u16string input;
    std::string bytes;
  };
  const Case cases[] = {
      {"zero as C0 80", std::u16string(u"a\0b", 3),
       "a\xC0\x80"
       "b"},
      {"lone high surrogate", u"\xD800", "\xED\xA0\x80"},
      {"lone low surrogate", u"x\xDC00", "x\xED\xB0\x80"},
      {"reversed pair", u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"},
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"two bytes", u"\u00E9", "\xC3\xA9"},
      {"three bytes", u"\u4E2D\uFFFF", "\xE4\xB8\xAD\xEF\xBF\xBF"},
      {"ascii", u"abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToUtf8(std::u16string_view(c.input)), c.bytes);
  }
  EXPECT_EQ(WideToUtf8(static_cast<const char16_t*>(nullptr)), "");
  // The standard converter keeps U+0000 as a zero byte.
  EXPECT_EQ(WideToUtf8String(std::u16string(u"a\0", 2)), std::string("a\0", 2));
}

TEST(TextConversions, Utf8AndAnsi) {
  EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD"), u"\u4E2D");
  EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), u"");
  EXPECT_EQ(Utf8ToWide("a\xFF"), u"a\uFFFD");
  EXPECT_EQ(Utf8ToWideString("\xC3\xA9"), u"\u00E9");
  // The default ANSI code page is CP1252.
  EXPECT_EQ(Utf8ToAnsi("\xC3\xA9"), "\xE9");
  EXPECT_EQ(WideToAnsi(u"\u00E9\u20AC"), "\xE9\x80");
  EXPECT_EQ(WideToAnsi(nullptr), "");
  EXPECT_EQ(Utf8ToAnsi(nullptr), "");
}

TEST(UniqueId, GuidTextsAreVersionFourAndIdsAreDigests) {
  std::u16string guid = NewGuidText();
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), u'{');
  EXPECT_EQ(guid[15], u'4');
  EXPECT_NE(std::u16string(u"89AB").find(guid[20]), std::u16string::npos);
  EXPECT_EQ(guid.find_first_not_of(u"{}-0123456789ABCDEF"), std::u16string::npos);
  std::set<std::u16string> digit_ids;
  for (int i = 0; i < 20; ++i) {
    const std::u16string digits = NewGuidDigits();
    ASSERT_EQ(digits.size(), 32u);
    EXPECT_EQ(digits.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos) << WideToUtf8String(digits);
    EXPECT_EQ(digits[12], u'4') << "version 4";
    digit_ids.insert(digits);
  }
  EXPECT_EQ(digit_ids.size(), 20u);
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    std::string id = CreateUniqueId();
    EXPECT_EQ(id.size(), 32u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 20u);
}

class ParseTimeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Central European time with its summer rule, needing no zone files.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(ParseTimeTextTest, LocalTimesWithAndWithoutSummerTime) {
  struct Case {
    const char* name;
    const char16_t* text;
    int64_t expected;
  };
  const Case cases[] = {
      {"winter", u"2024/01/01 10:00:00", 1704099600},
      {"summer is not an hour off", u"2024/07/01 12:00:00", 1719828000},
      {"short fields, more blanks, text after", u" 2024/1/1  9:0:0 extra", 1704096000},
      {"hyphens", u"2024-01-01 10:00:00", 0},
      {"date alone is midnight", u"2024/01/01", 1704063600},
      {"date alone, summer", u"2009/10/24", 1256335200},
      {"date and blanks", u"2024/01/01  ", 1704063600},
      {"date and hours only", u"2024/01/01 10", 0},
      {"date and a word", u"2024/01/01 noon", 0},
      {"date without day", u"2024/01", 0},
      {"month 13", u"2024/13/01 10:00:00", 0},
      {"empty", u"", 0},
      {"null", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseTimeText(c.text), c.expected);
  }
}

TEST(FormatFileSize, SizeTexts) {
  struct Case {
    uint64_t bytes;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, u"0.00 KB"},
      {1, u"1 Byte"},
      {512, u"512 Byte"},
      {1023, u"1023 Byte"},
      {1024, u"1.00 KB"},
      {1536, u"1.50 KB"},
      {1023999, u"1000.00 KB"},
      {1024000, u"0.98 MB"},
      {1048576, u"1.00 MB"},
      {5ull << 30, u"5.00 GB"},
      {3ull << 40, u"3.00 TB"},
      {1ull << 60, u"1024.00 PB"},
      {UINT64_MAX - 1, u"16384.00 PB"},
      {UINT64_MAX, u"-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FormatFileSize(c.bytes), c.text);
  }
}

}  // namespace
