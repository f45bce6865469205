#include "platform/text/percent_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::text {
namespace {

TEST(PercentDecode, EscapesBecomeBytesAndTheRestStaysAsWritten) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
    bool well_formed;
  };
  const Case cases[] = {
      {"plain text", "abc/def", "abc/def", true},
      {"empty", "", "", true},
      {"a space", "a%20b", "a b", true},
      {"both cases of digits", "%4a%4A", "JJ", true},
      {"UTF-8 bytes", "%D0%BF", "\xD0\xBF", true},
      {"a byte above 0x7F alone", "%FF", "\xFF", true},
      {"a zero byte", "nul%00x", "nul\0x"s, true},
      {"plus stays a plus", "a+b", "a+b", true},
      {"an escaped plus", "%2B", "+", true},
      {"an escaped percent is not decoded twice", "%2541", "%41", true},
      {"an escape at the very end", "x%41", "xA", true},
      {"one digit at the end", "x%4", "x%4", false},
      {"a percent at the end", "x%", "x%", false},
      {"no hex digits", "%zz", "%zz", false},
      {"one hex digit", "%4z", "%4z", false},
      {"a percent before an escape", "%%41", "%A", false},
      {"a sign is no digit", "%+1", "%+1", false},
      {"a bad escape before a good one", "%zz%4", "%zz%4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PercentDecoded decoded = percent_decode(c.text);
    EXPECT_EQ(decoded.bytes, c.bytes);
    EXPECT_EQ(decoded.well_formed, c.well_formed);
  }
}

}  // namespace
}  // namespace vq::text
