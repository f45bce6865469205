#include "platform/base64/base64.h"

#include <gtest/gtest.h>

namespace vq::platform {
namespace {

using namespace std::string_view_literals;

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, StandardVectorsBothWays) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(base64_encode(std::string_view(plain)), encoded);
    EXPECT_EQ(base64_decode(encoded), bytes_of(plain));
  }
  const std::vector<uint8_t> all_high = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode(all_high), "+/+/");
  EXPECT_EQ(base64_decode("+/+/"), all_high);
}

TEST(Base64, DecodingToleratesLineBreaksAndMissingPaddingOnly) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<std::string> plain;
  };
  const Case cases[] = {
      {"line breaks and blanks", "Zm9v\r\nYm Fy\n", "foobar"},
      {"padding left off", "Zm9vYg", "foob"},
      {"one padding of two", "Zm9vYg=", std::nullopt},
      {"data after padding", "Zg==Zg==", std::nullopt},
      {"padding only", "====", std::nullopt},
      {"lone sixth of a byte", "Zm9vY", std::nullopt},
      {"outside the alphabet", "Zm9v-_==", std::nullopt},
      {"zero byte", "Zm\0v"sv, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::vector<uint8_t>> decoded = base64_decode(c.text);
    if (c.plain)
      EXPECT_EQ(decoded, bytes_of(*c.plain));
    else
      EXPECT_EQ(decoded, std::nullopt);
  }
}

}  // namespace
}  // namespace vq::platform
