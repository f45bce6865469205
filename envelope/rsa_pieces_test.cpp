#include "envelope/rsa_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "envelope/testing/api_test_peer.h"
#include "platform/base64/base64.h"

namespace {

std::string Pattern(size_t length) {
  std::string text(length, '\0');
  for (size_t i = 0; i < length; ++i)
    text[i] = static_cast<char>('a' + i % 26);
  return text;
}

size_t Pieces(const std::string& text) {
  size_t count = 1;
  for (size_t at = text.find(kRsaPieceSeparator); at != text.npos; at = text.find(kRsaPieceSeparator, at + 1))
    ++count;
  return count;
}

TEST(RsaPieces, SealedPiecesOpenWithThePrivateKey) {
  const ApiTestPeer small(1024);  // the update service's key size
  struct Case {
    const char* name;
    const ApiTestPeer* peer;
    size_t length;
    size_t pieces;
  };
  const Case cases[] = {
      {"one byte", &SharedApiTestPeer(), 1, 1},        {"one whole piece", &SharedApiTestPeer(), 245, 1},
      {"one byte more", &SharedApiTestPeer(), 246, 2}, {"three pieces", &SharedApiTestPeer(), 600, 3},
      {"1024-bit key, one piece", &small, 117, 1},     {"1024-bit key, two pieces", &small, 118, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plain = Pattern(c.length);
    std::string sealed;
    ASSERT_EQ(RsaSealPieces(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), kRsaPieceSeparator,
                            c.peer->public_key(), &sealed),
              0);
    EXPECT_EQ(Pieces(sealed), c.pieces);
    EXPECT_EQ(c.peer->DecryptPieces(sealed), plain);
  }
  std::string out = "old";
  EXPECT_NE(RsaSealPieces(reinterpret_cast<const uint8_t*>("x"), 0, kRsaPieceSeparator,
                          SharedApiTestPeer().public_key(), &out),
            0);
  EXPECT_EQ(out, "");
}

TEST(RsaPieces, OnlyPiecesSignedWithThePrivateKeyOpen) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  const ApiTestPeer other(1024);
  const std::string data = Pattern(300);
  const std::string signed_text = peer.SignPieces(data);
  ASSERT_EQ(Pieces(signed_text), 2u);
  std::string sealed_not_signed;
  ASSERT_EQ(RsaSealPieces(reinterpret_cast<const uint8_t*>("abc"), 3, kRsaPieceSeparator, peer.public_key(),
                          &sealed_not_signed),
            0);
  std::string tampered = signed_text;
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  const std::string first = signed_text.substr(0, signed_text.find(kRsaPieceSeparator));
  const std::string longer_than_modulus = vq::platform::base64_encode(std::vector<uint8_t>(257, 1));

  struct Case {
    const char* name;
    std::string text;
    bool opens;
    std::string data;
  };
  const Case cases[] = {
      {"signed pieces", signed_text, true, data},
      {"trailing separator", signed_text + kRsaPieceSeparator, true, data},
      {"no text", "", true, ""},
      {"empty piece in front", kRsaPieceSeparator + signed_text, false, ""},
      {"empty piece inside", first + "|&||&|" + first, false, ""},
      {"tampered piece", tampered, false, ""},
      {"no Base64", "@@@@", false, ""},
      {"Base64 of nothing", "====", false, ""},
      {"longer than the modulus", longer_than_modulus, false, ""},
      {"signed with another key", other.SignPieces("abc"), false, ""},
      {"encrypted, not signed", sealed_not_signed, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(RsaOpenPieces(&out, c.text, kRsaPieceSeparator, peer.public_key()) == 0, c.opens);
    if (c.opens) {
      EXPECT_EQ(out, c.data);
    }
  }
}

TEST(RsaPublicKey, StoredFormRoundTripsAndIsChecked) {
  const RsaPublicKey& key = SharedApiTestPeer().public_key();
  const std::vector<uint8_t> stored = key.StoredBytes();
  ASSERT_EQ(stored.size(), 514u);
  EXPECT_EQ(stored[0] | stored[1] << 8, 2048);
  std::optional<RsaPublicKey> back = RsaPublicKey::FromStoredBytes(stored);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->StoredBytes(), stored);

  auto changed = [&](auto change) {
    std::vector<uint8_t> bytes = stored;
    change(bytes);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"cut short", changed([](auto& b) { b.pop_back(); })},
      {"bit count of another size", changed([](auto& b) { b[1] = 0x04; })},
      {"modulus with a zero top byte", changed([](auto& b) { b[2] = 0; })},
      {"even exponent", changed([](auto& b) { b.back() &= 0xFE; })},
      {"exponent 1", changed([](auto& b) {
         std::fill(b.begin() + 258, b.end(), 0);
         b.back() = 1;
       })},
      {"512-bit key",
       [] {
         std::vector<uint8_t> bytes(2 + 2 * 64, 0xFF);
         bytes[0] = 0x00, bytes[1] = 0x02;
         return bytes;
       }()},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(RsaPublicKey::FromStoredBytes(c.bytes));
  }
}

}  // namespace
