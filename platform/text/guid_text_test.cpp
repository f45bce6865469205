#include "platform/text/guid_text.h"

#include <gtest/gtest.h>

namespace vq::text {
namespace {

constexpr GuidBytes kCounting = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

TEST(GuidText, BytesInOrderInTheUsualGrouping) {
  EXPECT_EQ(guid_text(kCounting), "00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(braced_guid_text(kCounting), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(guid_text(GuidBytes{}), "00000000-0000-0000-0000-000000000000");
}

TEST(GuidText, StampingSetsOnlyTheVersionAndVariantBits) {
  struct Case {
    const char* name;
    GuidBytes bytes;
    int version;
    const char* text;
  };
  GuidBytes ones;
  ones.fill(0xFF);
  const Case cases[] = {
      {"version 4 over zeros", GuidBytes{}, 4, "00000000-0000-4000-8000-000000000000"},
      {"version 4 over ones", ones, 4, "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF"},
      {"version 3 over counting", kCounting, 3, "00112233-4455-3677-8899-AABBCCDDEEFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuidBytes bytes = c.bytes;
    stamp_guid_version(bytes, c.version);
    EXPECT_EQ(guid_text(bytes), c.text);
  }
}

}  // namespace
}  // namespace vq::text
