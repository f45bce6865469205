#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace vq::platform {
namespace {

std::string utf16le_with_bom(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(IniFile, ReadsSectionsKeysAndLinesInEveryEncoding) {
  const std::string body =
      "top=ignored\r\n"
      "; a comment\r\n"
      "[Runtime\\KnownDLLs]\r\n"
      "  ZelBase.dll = a.so;b.so  \r\n"
      "\r\n"
      "bare line\r\n"
      "[Environment]\r"
      "ProductType=\"Wardline\"\r"
      "Name=\xE4\xB8\xAD\xE6\x96\x87\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-16LE with its mark", utf16le_with_bom(text::from_utf8(body))},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + body},
      {"UTF-8", body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = IniFile::parse(c.bytes);
    const std::vector<std::u16string>* known = ini.section_lines(u"runtime\\knowndlls");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(*known, (std::vector<std::u16string>{u"ZelBase.dll = a.so;b.so", u"bare line"}));
    EXPECT_EQ(ini.value(u"Runtime\\KnownDLLs", u"zelbase.DLL"), u"a.so;b.so");
    EXPECT_EQ(ini.get_string(u"ENVIRONMENT", u"ProductType", u"x"), u"Wardline");
    EXPECT_EQ(ini.get_string(u"Environment", u"Name", u"x"), u"中文");
    EXPECT_EQ(ini.value(u"Environment", u"bare line"), std::nullopt);
    EXPECT_FALSE(ini.value(u"", u"top"));
  }
}

TEST(IniFile, FirstSectionAndFirstKeyCount) {
  IniFile ini = IniFile::parse("[A]\nkey=1\nKEY=2\n[b]\nx=3\n[a]\nkey=4\nother=5\n[Empty]\n[unclosed\nu=6\n");
  EXPECT_EQ(ini.get_int(u"a", u"key", -1), 1);
  EXPECT_EQ(ini.get_int(u"A", u"other", -1), -1);
  EXPECT_EQ(ini.get_int(u"B", u"X", -1), 3);
  ASSERT_NE(ini.section_lines(u"empty"), nullptr);
  EXPECT_TRUE(ini.section_lines(u"empty")->empty());
  EXPECT_EQ(ini.get_int(u"unclosed", u"u", -1), 6);
  EXPECT_EQ(ini.section_lines(u"missing"), nullptr);
  EXPECT_FALSE(ini.has_section(u"missing"));
}

TEST(IniFile, IntegersReadAsFarAsTheirDigitsGo) {
  struct Case {
    const char* name;
    const char* value;
    int expected;
  };
  const Case cases[] = {
      {"plain", "3", 3},
      {"negative", "-12", -12},
      {"plus sign", "+7", 7},
      {"hexadecimal", "0x1F", 31},
      {"trailing words", "2 # file only", 2},
      {"no digits", "yes", 0},
      {"empty", "", 0},
      {"too large", "99999999999999999999", INT_MAX},
      {"too small", "-99999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = IniFile::parse(std::string("[*]\nlog=") + c.value + "\n");
    EXPECT_EQ(ini.get_int(u"*", u"log", 42), c.expected);
  }
  EXPECT_EQ(IniFile::parse("[*]\n").get_int(u"*", u"log", 42), 42);
}

TEST(IniFile, LoadRefusesWhatIsNoSmallRegularFile) {
  ScopedTempFolder temp;
  std::ofstream(temp / "ok.ini") << "[s]\nk=v\n";
  {
    std::ofstream big(temp / "big.ini");
    big << "[s]\n" << std::string(kMaxIniBytes, ';');
  }
  ASSERT_EQ(::mkfifo((temp / "fifo.ini").c_str(), 0600), 0);

  IniFile ini = IniFile::parse("[old]\n");
  EXPECT_EQ(IniFile::load(temp / "missing.ini", &ini), IniFile::LoadStatus::NotFound);
  EXPECT_EQ(IniFile::load(temp / "ok.ini/below", &ini), IniFile::LoadStatus::NotFound);
  EXPECT_EQ(IniFile::load(temp.path(), &ini), IniFile::LoadStatus::Unreadable);
  EXPECT_EQ(IniFile::load(temp / "fifo.ini", &ini), IniFile::LoadStatus::Unreadable);
  EXPECT_EQ(IniFile::load(temp / "big.ini", &ini), IniFile::LoadStatus::TooLarge);
  EXPECT_TRUE(ini.has_section(u"old"));  // untouched by the failures
  ASSERT_EQ(IniFile::load(temp / "ok.ini", &ini), IniFile::LoadStatus::Ok);
  EXPECT_EQ(ini.value(u"s", u"k"), u"v");
  EXPECT_FALSE(ini.has_section(u"old"));
}

}  // namespace
}  // namespace vq::platform
