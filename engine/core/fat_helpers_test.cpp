#include "engine/core/fat_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/testing/test_volume.h"
#include "platform/text/codepage.h"

namespace kr {
namespace {

TEST(FatHelpers, SectorsPerClusterCodes) {
  struct Case {
    uint8_t code;
    uint32_t sectors;
  } cases[] = {{0x40, 64}, {0x80, 128}, {0x00, 1}, {0xFF, 2}, {0xF4, 4096}, {0x01, 1}, {0xE1, 0x80000000u}, {0xE0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(sectors_per_cluster(static_cast<int8_t>(c.code)), c.sectors);
  }
}

// A long-name entry holding up to 13 characters of `text` (0-terminated and
// 0xFFFF-padded like a real one).
std::vector<uint8_t> lfn_entry(std::u16string text) {
  std::vector<uint8_t> e(32, 0);
  e[11] = 0x0F;
  if (text.size() < 13)
    text += u'\0';
  while (text.size() < 13)
    text += u'\xFFFF';
  const int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (int i = 0; i < 13; ++i)
    store_le16(&e[offsets[i]], text[i]);
  return e;
}

TEST(FatHelpers, LongNameFragments) {
  struct Case {
    const char* name;
    std::u16string entry_text, before, after;
  } cases[] = {
      {"all three runs", u"abcdefghijklm", u"nop", u"abcdefghijklmnop"},
      {"terminated run", u"ab", u"", u"ab"},
      {"forbidden in the last run leaves the name", u"abcdefghijk?m", u"nop", u"nop"},
      {"forbidden early empties the name", u"ab?defghijklm", u"nop", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string name = c.before;
    prepend_lfn_entry(name, lfn_entry(c.entry_text).data());
    EXPECT_EQ(name, c.after);
  }
}

std::vector<uint8_t> short_entry(const char* name11, uint8_t flags) {
  std::vector<uint8_t> e(32, 0);
  std::memcpy(e.data(), name11, 11);
  e[11] = 0x20;
  e[12] = flags;
  return e;
}

TEST(FatHelpers, ShortNames) {
  struct Case {
    const char* name;
    const char* raw;
    uint8_t flags;
    std::u16string expected;
  } cases[] = {
      {"both lower", "README  TXT", 0x18, u"readme.txt"},
      {"base lower", "README  TXT", 0x08, u"readme.TXT"},
      {"extension lower", "README  TXT", 0x10, u"README.txt"},
      {"other flags", "README  TXT", 0x04, u"README.TXT"},
      {"deleted",
       "\xE5"
       "EADME  TXT",
       0x00, u"#EADME.TXT"},
      {"no extension", "MAKEFILE   ", 0x00, u"MAKEFILE"},
      {"leading blank", " EADME  TXT", 0x00, u"keep"},
      {"control byte",
       "RE\x05"
       "DME  TXT",
       0x00, u"keep"},
      {"code page byte", "CAF\x90    TXT", 0x00, u"CAFÉ.TXT"},
  };
  ASSERT_TRUE(vq::text::set_oem_code_page("CP437"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string name = u"keep";
    auto e = short_entry(c.raw, c.flags);
    decode_short_name(name, e.data());
    EXPECT_EQ(name, c.expected);
  }
  auto e = short_entry("FOO     BAR", 0);
  std::u16string base, ext;
  split_short_name(base, ext, e.data());
  EXPECT_EQ(base, u"FOO");
  EXPECT_EQ(ext, u"bar");
}

// The same bytes read in the code page that wrote them, with the case flags
// applied to the decoded letters: capitals outside ASCII follow them, and a
// double-byte character whose second byte looks like a capital stays whole.
TEST(FatHelpers, ShortNamesInTheOemCodePage) {
  struct Case {
    const char* name;
    const char* code_page;
    const char* raw;
    uint8_t flags;
    std::u16string expected;
  } cases[] = {
      {"Western, lower", "CP850", "NA\xD8VE681MP3", 0x18, u"naïve681.mp3"},
      {"Western, as stored", "CP850", "NA\xD8VE681MP3", 0x00, u"NAÏVE681.MP3"},
      {"US English", "CP437", "NA\x8BVE681MP3", 0x18, u"naïve681.mp3"},
      {"Cyrillic, lower", "CP866", "\x8F\x90\x88\x82\x85\x92  TXT", 0x18, u"привет.txt"},
      {"Cyrillic, extension lower", "CP866", "\x8F\x90\x88\x82\x85\x92  TXT", 0x10, u"ПРИВЕТ.txt"},
      {"micro sign stays itself, lower", "CP437", "\xE6SIGN   TXT", 0x18, u"µsign.txt"},
      {"Greek, lower", "CP737", "\x8E\x83\x8E\x91    TXT", 0x18, u"οδοσ.txt"},
      {"double byte, trail byte A", "CP936", "\x81\x41\xB1\xA8    TXT", 0x18, u"丄报.txt"},
      {"deleted", "CP850",
       "\xE5"
       "A\xD8VE   TXT",
       0x08, u"#aïve.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(vq::text::set_oem_code_page(c.code_page));
    std::u16string name = u"keep";
    auto e = short_entry(c.raw, c.flags);
    decode_short_name(name, e.data());
    EXPECT_EQ(name, c.expected);
  }
  ASSERT_TRUE(vq::text::set_oem_code_page("CP866"));
  auto e = short_entry("\x8F\x90\x88\x82\x85\x92  \x92\x95\x92", 0x08);
  std::u16string base, ext;
  split_short_name(base, ext, e.data());
  EXPECT_EQ(base, u"привет");
  EXPECT_EQ(ext, u"тхт");
  (void)vq::text::set_oem_code_page("CP437");
}

TEST(FatHelpers, DirectoryEntryTest) {
  std::vector<uint8_t> block(512, 0);
  EXPECT_FALSE(validate_dir_entries(block.data(), 512, 1000));  // nothing plausible
  auto e = short_entry("README  TXT", 0x18);
  store_le16(&e[26], 5);
  std::copy(e.begin(), e.end(), block.begin());
  EXPECT_TRUE(validate_dir_entries(block.data(), 512, 1000));
  struct Case {
    const char* name;
    void (*damage)(uint8_t*);
  } bad[] = {
      {"case flags 0x04", [](uint8_t* p) { p[12] = 0x04; }},
      {"attribute 0x3F", [](uint8_t* p) { p[11] = 0x3F; }},
      {"label with other bits", [](uint8_t* p) { p[11] = 0x18; }},
      {"cluster beyond limit", [](uint8_t* p) { store_le16(p + 26, 1000); }},
      {"high word beyond limit", [](uint8_t* p) { store_le16(p + 20, 1); }},
      {"forbidden character", [](uint8_t* p) { p[2] = '*'; }},
      {"blank name", [](uint8_t* p) { p[0] = ' '; }},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> copy = block;
    c.damage(copy.data());
    EXPECT_FALSE(validate_dir_entries(copy.data(), 512, 1000));
  }
  block[0] = 0xE5;  // deleted entries count as plausible
  EXPECT_TRUE(validate_dir_entries(block.data(), 512, 1000));
}

TEST(FatHelpers, TimeTexts) {
  struct Case {
    const char* name;
    uint16_t date, time;
    uint8_t hundredths;
    std::u16string expected;
  } cases[] = {
      {"full", 0x4A21, 0x7BFD, 150, u"2017/01/01 15:31:59"},
      {"date alone", 0x4A21, 0, 0, u"2017/01/01"},
      {"no date", 0, 0x7BFD, 0, u"untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t out[20] = u"untouched";
    fat_time_text(out, c.date, c.time, c.hundredths);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  setenv("TZ", "UTC", 1);
  tzset();
  char16_t out[20] = u"untouched";
  filetime_text(out, 0);
  EXPECT_EQ(std::u16string(out), u"untouched");
  filetime_text(out, 116444736000000000ULL);
  EXPECT_EQ(std::u16string(out), u"1970/01/01 00:00:00");
  filetime_text(out, 131277584590000000ULL);
  EXPECT_EQ(std::u16string(out), u"2017/01/01 15:34:19");
  filetime_text(out, UINT64_MAX);  // far beyond any calendar: untouched, no overflow
  EXPECT_EQ(std::u16string(out), u"2017/01/01 15:34:19");
}

// The fast formatter must agree with the C library's local time, across
// daylight-saving changes and before 1970 too.
TEST(FatHelpers, FiletimeTextMatchesTheLibraryLocalTime) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const int64_t moments[] = {
      -11644473599LL,  // 1601-01-01, one second in (0 means "unknown")
      -1,
      0,
      1711846799,
      1711846800,  // the spring change of 2024
      1729990799,
      1729990800,
      1729994400,  // the autumn change
      951782400,
      4102444800,
      253402300799LL,  // 2000-02-29, 2100, 9999
  };
  for (int64_t m : moments) {
    for (int64_t step : {0, 899, 900, 3599}) {
      int64_t unix_seconds = m + step;
      SCOPED_TRACE(unix_seconds);
      uint64_t filetime = static_cast<uint64_t>((unix_seconds * 10000000LL) + 116444736000000000LL);
      char16_t out[20] = {};
      filetime_text(out, filetime);
      time_t t = static_cast<time_t>(unix_seconds);
      struct tm local;
      ASSERT_NE(localtime_r(&t, &local), nullptr);
      char expected[64];
      std::strftime(expected, sizeof expected, "%Y/%m/%d %H:%M:%S", &local);
      std::u16string wide(expected, expected + std::strlen(expected));
      EXPECT_EQ(std::u16string(out), wide.substr(0, 19));
    }
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

}  // namespace
}  // namespace kr
