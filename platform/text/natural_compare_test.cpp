#include "platform/text/natural_compare.h"

#include <gtest/gtest.h>

namespace vq::text {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(NaturalCompare, OrdersDigitRunsByValueAndLettersWithoutCase) {
  struct Case {
    const char* name;
    std::u16string a, b;
    int expected;
  } cases[] = {
      {"numbers by value", u"file2", u"file10", -1},
      {"longer number larger", u"x99", u"x100", -1},
      {"leading zeros equal", u"a007", u"a7", 0},
      {"single zero kept", u"a0", u"a00", 0},
      {"case ignored", u"Readme", u"README", 0},
      {"cyrillic case", u"Папка", u"ПАПКА", 0},
      {"greek with tonos", u"Όνομα", u"όνομα", 0},
      {"final sigma", u"ΟΔΟΣ", u"οδος", 0},
      {"cyrillic extended", u"Ґрунт", u"ґрунт", 0},
      {"prefix shorter first", u"abc", u"abcd", -1},
      {"digits after letters differ", u"a1b", u"a1c", -1},
      {"huge numbers no overflow", u"n123456789012345678901234567890", u"n123456789012345678901234567891", -1},
      {"empty", u"", u"", 0},
      {"empty before text", u"", u"a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sign(natural_compare(c.a, c.b)), c.expected);
    EXPECT_EQ(sign(natural_compare(c.b, c.a)), -c.expected);
  }
}

}  // namespace
}  // namespace vq::text
