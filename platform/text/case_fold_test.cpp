#include "platform/text/case_fold.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vq::text {
namespace {

TEST(CaseFold, FoldsEveryScriptAsUnicodeDoes) {
  struct Case {
    const char* name;
    char16_t c;
    char16_t folded;
  };
  const Case cases[] = {
      {"ascii", u'Z', u'z'},
      {"latin-1", u'Ö', u'ö'},
      {"not a letter", u'×', u'×'},
      {"latin extended-a", u'Ł', u'ł'},
      {"latin extended-a, odd capitals", u'Ž', u'ž'},
      {"y with diaeresis", u'Ÿ', u'ÿ'},
      {"greek", u'Ω', u'ω'},
      {"greek with tonos", u'Ό', u'ό'},
      {"greek alpha with tonos", u'Ά', u'ά'},
      {"greek with dialytika", u'Ϋ', u'ϋ'},
      {"final sigma", u'ς', u'σ'},
      {"capital sigma", u'Σ', u'σ'},
      {"cyrillic", u'Ё', u'ё'},
      {"cyrillic extended", u'Ґ', u'ґ'},
      {"cyrillic omega, U+0460", u'\u0460', u'\u0461'},
      {"cyrillic supplement, U+052E", u'\u052E', u'\u052F'},
      {"armenian", u'Ա', u'ա'},
      {"georgian", u'\u10A0', u'\u2D00'},
      {"latin extended additional", u'Ẁ', u'ẁ'},
      {"greek extended", u'Ἀ', u'ἀ'},
      {"capital sharp s", u'ẞ', u'ß'},
      {"sharp s", u'ß', u'ß'},
      {"kelvin sign", u'\u212A', u'k'},
      {"long s", u'ſ', u's'},
      {"micro sign", u'µ', u'μ'},
      {"dotted capital I: no simple folding", u'İ', u'İ'},
      {"dotless i", u'ı', u'ı'},
      {"cherokee small letters fold to capitals", u'\uAB70', u'\u13A0'},
      {"fullwidth", u'Ａ', u'ａ'},
      {"han", u'报', u'报'},
      {"lone surrogate", u'\xD801', u'\xD801'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fold_case(c.c), c.folded);
    EXPECT_EQ(fold_code_point(c.c), c.folded);
  }
}

TEST(CaseFold, SupplementaryPlanesFoldByCodePoint) {
  struct Case {
    const char* name;
    char32_t c;
    char32_t folded;
  };
  const Case cases[] = {
      {"deseret", 0x10400, 0x10428},       {"osage", 0x104B0, 0x104D8}, {"adlam", 0x1E900, 0x1E922},
      {"deseret small", 0x10428, 0x10428}, {"emoji", 0x1F600, 0x1F600}, {"last code point", 0x10FFFF, 0x10FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fold_code_point(c.c), c.folded);
  }
}

// Upper and lower case are the two sides of the same folding, for every
// character: a name changed by either still compares equal to itself.
TEST(CaseFold, UpperAndLowerCaseStayInsideTheFolding) {
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    const char16_t folded = fold_case(unit);
    ASSERT_EQ(fold_case(upper_case(unit)), folded) << c;
    ASSERT_EQ(fold_case(lower_case(unit)), folded) << c;
    ASSERT_EQ(fold_case(folded), folded) << c;
    // A capital's lower case is what it folds to (variant forms such as
    // the final sigma have no lower case of their own).
    if (folded != unit && lower_case(unit) != unit) {
      ASSERT_EQ(lower_case(unit), folded) << c;
    }
    // What others fold to has a capital, but for ß and the Cherokee
    // capitals, which Cherokee's small letters fold to.
    const bool cherokee_capital = folded >= 0x13A0 && folded <= 0x13F5;
    if (folded != unit && folded != u'ß' && !cherokee_capital) {
      ASSERT_NE(upper_case(folded), folded) << c;
    }
  }
  struct Case {
    const char* name;
    char16_t c;
    char16_t upper;
    char16_t lower;
  };
  const Case cases[] = {
      {"ascii", u'a', u'A', u'a'},
      {"y with diaeresis", u'ÿ', u'Ÿ', u'ÿ'},
      {"sharp s", u'ß', u'ß', u'ß'},
      {"greek with tonos", u'ό', u'Ό', u'ό'},
      {"final sigma", u'ς', u'Σ', u'ς'},
      {"cyrillic extended", u'ґ', u'Ґ', u'ґ'},
      {"capital", u'Ґ', u'Ґ', u'ґ'},
      {"dotless i keeps its case", u'ı', u'ı', u'ı'},
      {"dotted capital I keeps its case", u'İ', u'İ', u'İ'},
      {"micro sign", u'µ', u'\u039C', u'µ'},  // Greek capital mu
      {"kelvin sign", u'\u212A', u'\u212A', u'k'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upper_case(c.c), c.upper);
    EXPECT_EQ(lower_case(c.c), c.lower);
  }
}

}  // namespace
}  // namespace vq::text
