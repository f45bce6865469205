#include "makerbase/text_routines.h"

#include <gtest/gtest.h>

#include "platform/text/codepage.h"

namespace {

// Sets the process's ANSI code page for one test and puts it back.
class ScopedAnsiCodePage {
 public:
  explicit ScopedAnsiCodePage(const char* name) : old_(vq::text::ansi_code_page()) {
    EXPECT_TRUE(vq::text::set_ansi_code_page(name));
  }
  ~ScopedAnsiCodePage() { (void)vq::text::set_ansi_code_page(old_); }

 private:
  std::string old_;
};

TEST(TextRoutines, IsUtf8Text) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"three ASCII bytes", "\x61\x62\x63", false},
      {"byte-order mark", "\xEF\xBB\xBF\x61", true},
      {"lead without continuation", "\xC3\x28\x61\x62", false},
      {"two-byte sequence inside", "\x61\xC3\xA9\x62", true},
      {"four-byte sequence", "\xF0\x9F\x98\x80\x61", true},
      {"ASCII only", "plain text", false},
      {"sequence cut at the end", "\xE4\xB8\xAD\x61\xE4", true},
      {"UTF-16 mark", "\xFF\xFE\x61\x00", false},
      {"zero unit", "\x61\x62\x00\x00\xC3\xA9\x61", false},
      {"byte never in UTF-8", "\x61\xC0\x80\x62", false},
      {"stray continuation", "\x80\x61\x62\x63", false},
      {"exactly three bytes", "\xE4\xB8\xAD", false},
      {"byte-order mark alone", "\xEF\xBB\xBF", true},
      {"two bytes", "\xC3\xA9", false},
      {"one byte", "\xFF", true},
      {"nothing", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUtf8Text(c.bytes.data(), c.bytes.size()), c.utf8);
  }
}

TEST(TextRoutines, UrlUnescapeReadsBytesInTheModesCodePage) {
  struct Case {
    const char* name;
    const char* code_page;
    const char* text;
    int mode;
    std::u16string expected;
  };
  const Case cases[] = {
      {"one CJK character, UTF-8 system", "UTF-8", "%E4%B8%AD", 1, u"中"},
      {"one CJK character, mode 0, UTF-8 system", "UTF-8", "%e4%b8%ad", 0, u"中"},
      {"one CJK character, Western system", "CP1252", "%E4%B8%AD", 1, u"ä¸\u00AD"},
      {"UTF-8 text, Western system", "CP1252", "a%C3%A9b", 1, u"aéb"},
      {"UTF-8 text, Western system, mode 0", "CP1252", "a%C3%A9b", 0, u"aÃ©b"},
      {"broken escapes stay", "UTF-8", "%zz%4", 0, u"%zz%4"},
      {"plus stays", "UTF-8", "a+b%20c", 0, u"a+b c"},
      {"unknown mode", "UTF-8", "abc", 2, u""},
      {"empty", "UTF-8", "", 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAnsiCodePage code_page(c.code_page);
    EXPECT_EQ(UrlUnescape(c.text, c.mode), c.expected);
  }
}

TEST(TextRoutines, UrlEscapeLeavesOnlyWhatMayStandInAUrl) {
  struct Case {
    const char* name;
    std::u16string text;
    int mode;
    uint32_t flags;
    std::u16string expected;
  };
  const Case cases[] = {
      {"spaces and non-ASCII", u"a b/中", 0, 0, u"a%20b/%E4%B8%AD"},
      {"percent kept", u"50%", 1, 0, u"50%"},
      {"percent escaped", u"50%", 0, kUrlEscapePercent, u"50%25"},
      {"unsafe characters", u"<>\"#{}|\\^~[]`\t", 0, 0, u"%3C%3E%22%23%7B%7D%7C%5C%5E%7E%5B%5D%60%09"},
      {"reserved characters stay", u"-_.!*'();:@&=+$,/?", 0, 0, u"-_.!*'();:@&=+$,/?"},
      {"ANSI bytes", u"é", 2, 0, u"%E9"},
      {"unknown mode", u"abc", 3, 0, u""},
      {"empty", u"", 0, 0, u""},
  };
  ScopedAnsiCodePage code_page("CP1252");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UrlEscape(c.text, c.mode, c.flags), c.expected);
  }
  UseSystemAnsiCodePage();
  EXPECT_EQ(UrlEscape(u"é", 2, 0), u"%C3%A9");
  EXPECT_EQ(AnsiToWide("\xC3\xA9"), u"é");
  EXPECT_EQ(AnsiToWide(static_cast<const char*>(nullptr)), u"");
}

TEST(TextRoutines, LongPathPrefixAndLenientIntegers) {
  EXPECT_EQ(StripLongPathPrefix(u"\\\\?\\C:\\data"), u"C:\\data");
  EXPECT_EQ(StripLongPathPrefix(u"\\\\server\\share"), u"\\\\server\\share");

  struct Case {
    const char* name;
    Json::Value value;
    bool ok;
    int number;
  };
  const Case cases[] = {
      {"true", Json::Value(true), true, 1},
      {"false", Json::Value(false), true, 0},
      {"integer", Json::Value(-5), true, -5},
      {"text", Json::Value("42"), true, 42},
      {"real", Json::Value(3.5), false, 0},
      {"null", Json::Value(), false, 0},
      {"array", Json::Value(Json::arrayValue), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int number = 0;
    EXPECT_EQ(JsonGetIntOrBool(c.value, number), c.ok);
    EXPECT_EQ(number, c.number);
  }
}

}  // namespace
