#include "envelope/aes128_cbc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// NIST SP 800-38A, F.2.1 (CBC-AES128.Encrypt).
const std::vector<uint8_t> kKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::vector<uint8_t> kIv = Hex("000102030405060708090a0b0c0d0e0f");
const std::vector<uint8_t> kPlain =
    Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::vector<uint8_t> kCipher =
    Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
        "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

Aes128Cbc Cipher() {
  return Aes128Cbc(std::span<const uint8_t, 16>(kKey.data(), 16), std::span<const uint8_t, 16>(kIv.data(), 16));
}

TEST(Aes128Cbc, StandardVectorInOneCallOrSeveral) {
  struct Case {
    const char* name;
    std::vector<size_t> calls;  // bytes per call
  };
  const Case cases[] = {{"one call", {64}}, {"block by block", {16, 16, 16, 16}}, {"uneven calls", {16, 48}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = kPlain;
    Aes128Cbc encrypt = Cipher();
    size_t at = 0;
    for (size_t n : c.calls) {
      ASSERT_TRUE(encrypt.Encrypt(data.data() + at, n));
      at += n;
    }
    EXPECT_EQ(data, kCipher);
    Aes128Cbc decrypt = Cipher();
    at = 0;
    for (size_t n : c.calls) {
      ASSERT_TRUE(decrypt.Decrypt(data.data() + at, n));
      at += n;
    }
    EXPECT_EQ(data, kPlain);
  }
  std::vector<uint8_t> partial = kPlain;
  EXPECT_FALSE(Cipher().Encrypt(partial.data(), 15));
  EXPECT_EQ(partial, kPlain);
}

TEST(Aes128Cbc, Pkcs7PaddingAddsOneToSixteenBytes) {
  struct Case {
    const char* name;
    size_t length;
    size_t padded;
  };
  const Case cases[] = {{"empty", 0, 16},
                        {"one short of a block", 15, 16},
                        {"whole block", 16, 32},
                        {"two blocks", 32, 48},
                        {"in between", 20, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(c.length, 0xAB);
    std::vector<uint8_t> padded = Pkcs7Pad(bytes);
    ASSERT_EQ(padded.size(), c.padded);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), padded.begin()));
    const uint8_t pad = static_cast<uint8_t>(c.padded - c.length);
    for (size_t i = c.length; i < padded.size(); ++i)
      EXPECT_EQ(padded[i], pad);
  }
}

// A key derived from a 16-bit seed could be found by trying all 65 536
// seeds: the session key must not be one of those.
TEST(SessionKey, ComesFromTheRandomSourceNotASmallSeed) {
  // The first 8 key bytes each of the 65 536 seeds would give.
  auto first_eight = [](const uint8_t* key) {
    uint64_t packed = 0;
    for (int i = 0; i < 8; ++i)
      packed = packed << 8 | key[i];
    return packed;
  };
  std::vector<uint64_t> seeded;
  seeded.reserve(65536);
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    std::mt19937 generator(seed);
    uint8_t key[8];
    for (uint8_t& byte : key)
      byte = static_cast<uint8_t>(generator());
    seeded.push_back(first_eight(key));
  }
  std::sort(seeded.begin(), seeded.end());
  std::set<std::array<uint8_t, 16>> drawn;
  for (int i = 0; i < 16; ++i) {
    SessionKey session;
    ASSERT_TRUE(NewSessionKey(&session));
    EXPECT_FALSE(std::binary_search(seeded.begin(), seeded.end(), first_eight(session.key.data())));
    EXPECT_NE(session.key, session.iv);
    drawn.insert(session.key);
  }
  EXPECT_EQ(drawn.size(), 16u);  // no repeats
}

}  // namespace
