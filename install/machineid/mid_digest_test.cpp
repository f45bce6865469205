#include "install/machineid/mid_digest.h"

#include <gtest/gtest.h>

#include "platform/compiler/container_warnings.h"

namespace {

// GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
VQ_CONTAINER_WARNINGS_OFF
TEST(MidDigestTest, DoubleFinalisedDigestsOfKnownTexts) {
  struct Case {
    const char* name;
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", "", "5d2735c78b4ad61d0f6b5933aef45e4f"},
      {"the failure text", "Mid2Failed", "30908dae359c9665d70190674e7dc5a0"},
      {"padding fills the block", std::string(55, 'a'), "d1de83ec7560036ac2806b328e416569"},
      {"padding needs a second block", std::string(56, 'a'), "68659628a1ec2b4918c0a7536b4f4749"},
      {"a whole block", std::string(64, 'a'), "82f84856aee7de736c15364291f85670"},
      {"longer than 259 bytes", std::string(300, 'a'), "8fa01ba24c018b89916d23ea57244e6e"},
      {"cut at 259 bytes", std::string(259, 'a') + "different tail", "8fa01ba24c018b89916d23ea57244e6e"},
      {"a source text", "GenuineIntel:178bfbffS3Z9NB0K123456001122AABBCC", "4aa4aafa8d627e3299e2f6a678de0c39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MidDigest(c.text), c.digest);
  }
}
VQ_CONTAINER_WARNINGS_ON

TEST(MidDigestTest, Sha1AndCrc8MatchTheirCheckValues) {
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Crc8Maxim("123456789"), 0xA1);
  EXPECT_EQ(Crc8Maxim(""), 0);
}

}  // namespace
