#include "platform/text/codepage.h"

#include <gtest/gtest.h>

namespace vq::text {
namespace {

class CodePage : public ::testing::Test {
 protected:
  void TearDown() override {
    (void)set_ansi_code_page("CP1252");
    (void)set_oem_code_page("CP437");
  }
};

TEST_F(CodePage, DecodesCp1252AndKeepsUnassignedBytes) {
  ASSERT_TRUE(set_ansi_code_page("CP1252"));
  EXPECT_EQ(ansi_to_utf16("caf\xE9 \x80"), u"café €");
  EXPECT_EQ(ansi_to_utf16("a\x81z"), u"a\u0081z");  // unassigned in CP1252
  EXPECT_EQ(utf16_to_ansi(u"café"), "caf\xE9");
  EXPECT_EQ(utf16_to_ansi(u"报"), "?");
}

TEST_F(CodePage, DecodesDoubleByteCodePageWithoutFailing) {
  ASSERT_TRUE(set_ansi_code_page("CP936"));
  EXPECT_EQ(ansi_to_utf16("\xB1\xA8\xB8\xE6"), u"报告");
  EXPECT_EQ(utf16_to_ansi(u"报告"), "\xB1\xA8\xB8\xE6");
  // A lone lead byte at the end still yields a character.
  EXPECT_EQ(ansi_to_utf16("a\xB1").size(), 2u);
}

TEST_F(CodePage, RefusesUnknownNames) {
  EXPECT_FALSE(set_ansi_code_page("NO-SUCH-CODEPAGE"));
  EXPECT_EQ(ansi_code_page(), "CP1252");
}

// The OEM code page is set apart from the ANSI one: the same byte of an 8.3
// name means different letters in different OEM code pages.
TEST_F(CodePage, OemCodePageIsItsOwnSetting) {
  struct Case {
    const char* code_page;
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {"CP437", "NA\xD8VE", u"NA\u256AVE"},
      {"CP850", "NA\xD8VE", u"NAÏVE"},
      {"CP866", "\x8F\x90\x88\x82\x85\x92", u"ПРИВЕТ"},
      {"CP936", "\xB1\xA8\xB8\xE6", u"报告"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    ASSERT_TRUE(set_oem_code_page(c.code_page));
    EXPECT_EQ(oem_code_page(), c.code_page);
    EXPECT_EQ(oem_to_utf16(c.bytes), c.text);
    EXPECT_EQ(ansi_code_page(), "CP1252");
  }
  EXPECT_FALSE(set_oem_code_page("NO-SUCH-CODEPAGE"));
  EXPECT_EQ(oem_code_page(), "CP936");
}

}  // namespace
}  // namespace vq::text
