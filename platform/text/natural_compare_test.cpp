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

TEST(NaturalCompare, FoldsCommonScripts) {
  EXPECT_EQ(fold_case(u'Z'), u'z');
  EXPECT_EQ(fold_case(u'Ö'), u'ö');
  EXPECT_EQ(fold_case(u'×'), u'×');
  EXPECT_EQ(fold_case(u'Ł'), u'ł');
  EXPECT_EQ(fold_case(u'Ž'), u'ž');
  EXPECT_EQ(fold_case(u'Ω'), u'ω');
  EXPECT_EQ(fold_case(u'Ё'), u'ё');
  EXPECT_EQ(fold_case(u'报'), u'报');
}

// Upper case is the other side of the same folding, for every character.
TEST(NaturalCompare, UpperCaseFoldsLikeTheCharacter) {
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    ASSERT_EQ(fold_case(upper_case(unit)), fold_case(unit)) << c;
    if (fold_case(unit) != unit && unit != 0x130) {  // dotted capital I folds to plain i
      ASSERT_EQ(upper_case(fold_case(unit)), unit) << c;
    }
  }
  EXPECT_EQ(upper_case(u'ÿ'), u'Ÿ');
  EXPECT_EQ(upper_case(u'ß'), u'ß');
}

}  // namespace
}  // namespace vq::text
