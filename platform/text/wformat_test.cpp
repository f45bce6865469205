#include "platform/text/wformat.h"

#include <gtest/gtest.h>

namespace vq::text {
namespace {

TEST(WFormat, WindowsWidthsOfStringsAndIntegers) {
  const char16_t* wide = u"recovery";
  const char* narrow = "ntfs";
  struct Case {
    const char* name;
    std::u16string got, expected;
  } cases[] = {
      {"wide %s", wformat(u"[%s]\t", wide), u"[recovery]\t"},
      {"narrow %S", wformat(u"%S!", narrow), u"ntfs!"},
      {"%hs and %ls", wformat(u"%hs/%ls", narrow, wide), u"ntfs/recovery"},
      {"%I64d", wformat(u"%I64d", int64_t{-5000000000}), u"-5000000000"},
      {"%I64u", wformat(u"%I64u", uint64_t{18446744073709551615u}), u"18446744073709551615"},
      {"%I64x", wformat(u"%I64x", uint64_t{0xABCDEF0123}), u"abcdef0123"},
      {"%d truncates to 32 bits", wformat(u"%d", int64_t{0x100000005}), u"5"},
      {"%u of -1", wformat(u"%u", -1), u"4294967295"},
      {"%lu is 32 bits", wformat(u"(%s:%lu)", u"A::B", 42u), u"(A::B:42)"},
      {"%.4d", wformat(u"%.4d/%.2d/%.2d", 2017, 1, 9), u"2017/01/09"},
      {"%02d", wformat(u"%02d:%02d", 5, 7), u"05:07"},
      {"%.0f", wformat(u"%.0f", 8.0), u"8"},
      {"%c wide", wformat(u"%c:", u'C'), u"C:"},
      {"%%", wformat(u"100%%"), u"100%"},
      {"null string", wformat(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {"precision cuts", wformat(u"%.3s", wide), u"rec"},
      {"width pads", wformat(u"[%5s|%-5s]", u"ab", u"cd"), u"[   ab|cd   ]"},
      {"missing argument", wformat(u"a%db"), u"ab"},
      {"star width", wformat(u"[%*d]", 4, 7), u"[   7]"},
      {"%X hh", wformat(u"%hhX", 0x1FF), u"FF"},
      {"%p", wformat(u"%p", reinterpret_cast<const void*>(0x1234)), u"0000000000001234"},
      {"unicode arg", wformat(u"%s 打开失败\n", u"\\\\.\\C:"), u"\\\\.\\C: 打开失败\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(WFormat, NarrowFormatSwapsTheMeaningOfS) {
  EXPECT_EQ(nformat("{\"o\":%I64u, \"l\":%I64u}", uint64_t{1048576}, uint64_t{904}), "{\"o\":1048576, \"l\":904}");
  EXPECT_EQ(nformat("%s|%S", "narrow", u"wide"), "narrow|wide");
  EXPECT_EQ(nformat("%ws", u"x"), "x");
}

}  // namespace
}  // namespace vq::text
