#include "platform/text/hex_digit.h"

#include <gtest/gtest.h>

namespace vq::text {
namespace {

TEST(HexDigit, ValuesOfEveryKindOfCharacter) {
  for (int c = 0; c < 256; ++c) {
    const int expected = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : -1;
    SCOPED_TRACE(c);
    EXPECT_EQ(hex_digit_value(static_cast<char>(c)), expected);
    EXPECT_EQ(hex_digit_value(static_cast<char16_t>(c)), expected);
    EXPECT_EQ(hex_digit_value(static_cast<char32_t>(c)), expected);
  }
  EXPECT_EQ(hex_digit_value(u'\xFF10'), -1);  // a full-width 0 is no digit
  EXPECT_EQ(hex_digit_value(U'\U00010030'), -1);
  static_assert(hex_digit_value('f') == 15);
}

}  // namespace
}  // namespace vq::text
