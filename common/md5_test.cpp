#include "platform/md5/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_utils.h"

namespace {

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    const char* input;
    const char* digest;
  };
  // The test suite of RFC 1321, appendix A.5 (the empty input through the
  // hex helper, which gives "" by design, so it is checked on the class).
  const Case cases[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string input = c.input;
    EXPECT_EQ(Md5HexString(input.data(), input.size()), c.digest);
    // Fed in odd pieces, the digest is the same.
    MD5_CTX md5;
    for (size_t pos = 0; pos < input.size(); pos += 7)
      md5.Update(input.data() + pos, std::min<size_t>(7, input.size() - pos));
    uint8_t digest[16];
    md5.Final(digest);
    std::string hex;
    for (uint8_t b : digest) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    EXPECT_EQ(hex, c.digest);
  }
  MD5_CTX empty;
  uint8_t digest[16];
  empty.Final(digest);
  EXPECT_EQ(digest[0], 0xd4);
  EXPECT_EQ(digest[15], 0x7e);  // d41d8cd98f00b204e9800998ecf8427e
}

TEST(Md5, HexHelpersGiveEmptyTextForNothing) {
  EXPECT_EQ(Md5HexString(nullptr, 5), "");
  EXPECT_EQ(Md5HexString("abc", 0), "");
  EXPECT_EQ(Md5OfWideString(nullptr), "");
  EXPECT_EQ(Md5OfWideString(u""), "");
  EXPECT_EQ(Md5OfWideString(u"a\u4E2D"), "f96b3489e1a8ade41eacf5f76fa9c8fa");
}

}  // namespace
