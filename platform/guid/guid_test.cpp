#include "platform/guid/guid.h"

#include <gtest/gtest.h>

#include <set>

namespace vq::platform {
namespace {

TEST(Guid, TextsShowTheBytesInOrder) {
  const Guid guid = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8};
  EXPECT_EQ(guid_text(guid), u"{001A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8}");
  EXPECT_EQ(guid_digits(guid), u"001A2B3C4D5E6F708192A3B4C5D6E7F8");
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
  std::set<Guid> seen;
  for (int i = 0; i < 20; ++i) {
    const Guid guid = new_guid();
    EXPECT_EQ(guid[6] >> 4, 4);
    EXPECT_EQ(guid[8] & 0xC0, 0x80);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_NE(new_guid_digits(), new_guid_digits());
}

}  // namespace
}  // namespace vq::platform
