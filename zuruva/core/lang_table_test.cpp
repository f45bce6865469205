#include "zuruva/core/lang_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/text/utf.h"

namespace zuruva {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class LangTableTest : public ::testing::Test {
 protected:
  void SetUp() override { GlobalLangTable().Clear(); }
  void Load(const std::string& file) { ASSERT_EQ(LoadLangFromMemory(Bytes(file)), 0); }
  std::string WriteTemp(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

TEST_F(LangTableTest, LinesGiveKeysAndTextsByTheFileRules) {
  struct Case {
    const char* name;
    std::string line;
    const char16_t* key;
    const char16_t* expected;  // null: the key is not defined
  } cases[] = {
      {"plain", "STRID_OK = OK", u"STRID_OK", u"OK"},
      {"outer blanks go, inner stay", "  STRID_X=  a  b   \t", u"STRID_X", u"a  b"},
      {"three pieces", "STRID_A = a=b", u"STRID_A", nullptr},
      {"nothing after =", "STRID_A =", u"STRID_A", nullptr},
      {"only blanks after =", "STRID_A =   ", u"STRID_A", nullptr},
      {"doubled = counts once", "STRID_A==b", u"STRID_A", u"b"},
      {"comment", "; STRID_A = x", u"STRID_A", nullptr},
      {"semicolon inside the key", "STRID;A = x", u"STRID;A", nullptr},
      {"CR of a CRLF file", "STRID_CR = text\r", u"STRID_CR", u"text"},
      {"control codes 30 and 31 stay", "STRID_US = \x1Fx\x1E", u"STRID_US", u"\x1Fx\x1E"},
      {"UTF-8 text", "STRID_ZH = 确定", u"STRID_ZH", u"确定"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalLangTable().Clear();
    Load(c.line + "\n");
    EXPECT_EQ(GetLangText(c.key), c.expected ? std::u16string(c.expected) : u"");
    if (c.expected == nullptr) {
      EXPECT_EQ(GlobalLangTable().size(), 0u);
    }
  }
}

TEST_F(LangTableTest, LaterKeysWinAndEscapesTurnIntoLineEndsAtLookup) {
  Load("STRID_A = first\nSTRID_A = second\nSTRID_N = One.\\nTwo.\nSTRID_RN = a\\r\\nb\n");
  EXPECT_EQ(GetLangText(u"STRID_A"), u"second");
  EXPECT_EQ(GetLangText(u"STRID_N"), u"One.\nTwo.");
  EXPECT_EQ(GetLangText(u"STRID_RN"), u"a\r\nb");
  EXPECT_EQ(GetLangText(u"stria_a"), u"") << "keys are matched exactly";
  EXPECT_EQ(GetLangText(nullptr), u"");
}

TEST_F(LangTableTest, AByteOrderMarkStaysInTheFirstLine) {
  Load("\xEF\xBB\xBFSTRID_A = x\nSTRID_B = y\n");
  EXPECT_EQ(GetLangText(u"STRID_A"), u"");
  EXPECT_EQ(GetLangText(u"STRID_B"), u"y");
  GlobalLangTable().Clear();
  Load("\xEF\xBB\xBF; comment\nSTRID_A = x\n");
  EXPECT_EQ(GetLangText(u"STRID_A"), u"x");
}

TEST_F(LangTableTest, MemoryBlocksAlsoEndLinesAtNulAndAddToTheTable) {
  std::string block("STRID_A = a");
  block.push_back('\0');
  block += "STRID_B = b";
  block.append(16, '\0');  // the zero tail of a block larger than the file
  Load(block);
  Load("STRID_C = c");
  EXPECT_EQ(GetLangText(u"STRID_A"), u"a");
  EXPECT_EQ(GetLangText(u"STRID_B"), u"b");
  EXPECT_EQ(GetLangText(u"STRID_C"), u"c") << "the table is not emptied first";
}

TEST_F(LangTableTest, TheLookupBufferHoldsTheLatestText) {
  Load("STRID_OK = OK\n");
  EXPECT_EQ(std::u16string(GetLangString(u"STRID_OK")), u"OK");
  EXPECT_EQ(std::u16string(GetLangString(nullptr)), u"OK");
  EXPECT_EQ(std::u16string(GetLangString(u"STRID_NONE")), u"");
}

TEST_F(LangTableTest, DiskFilesReplaceTheTableWithTheTextReaderQuirks) {
  Load("STRID_OLD = old\n");
  const std::string long_text(5000, 'x');
  const std::string path = WriteTemp("gdstrings_quirks.ini",
                                     "STRID_A = a\r\nSTRID_LONG = " + long_text + "\nSTRID_B = b\n\x1ASTRID_C = c\n");
  ASSERT_EQ(LoadLangFile(vq::text::from_utf8(path).c_str()), 0);
  EXPECT_EQ(GetLangText(u"STRID_OLD"), u"") << "a disk file replaces the table";
  EXPECT_EQ(GetLangText(u"STRID_A"), u"a");
  EXPECT_EQ(GetLangText(u"STRID_LONG").size(), 4095u - 13u) << "a line is read in pieces of 4095 bytes";
  EXPECT_EQ(GetLangText(u"STRID_B"), u"b");
  EXPECT_EQ(GetLangText(u"STRID_C"), u"") << "0x1A ends the file";
  EXPECT_EQ(LoadLangFile(u"/nonexistent/gdstrings.ini"), 5);
  EXPECT_EQ(LoadLangFile(nullptr), 1);
}

}  // namespace
}  // namespace zuruva
