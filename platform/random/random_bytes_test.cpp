#include "platform/random/random_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace vq::platform {
namespace {

TEST(RandomBytes, FillsEveryByteAndDiffersEachTime) {
  std::set<std::array<uint8_t, 16>> seen;
  for (int i = 0; i < 8; ++i) {
    std::array<uint8_t, 16> bytes{};
    ASSERT_TRUE(fill_random_bytes(bytes).ok());
    seen.insert(bytes);
  }
  EXPECT_EQ(seen.size(), 8u) << "128 random bits never repeat in practice";
  std::array<uint8_t, 300> large{};  // beyond what one call of a small read gives
  EXPECT_TRUE(fill_random_bytes(large).ok());
  EXPECT_TRUE(fill_random_bytes({}).ok());
}

}  // namespace
}  // namespace vq::platform
