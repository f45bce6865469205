#include "install/machineid/mid_digest.h"

#include <openssl/sha.h>

#include "platform/md5/md5.h"

namespace {

constexpr size_t kMidSourceLimit = 259;
constexpr size_t kBlock = 64;
constexpr size_t kLengthPlace = 56;

std::string HexOf(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

void AppendLittleEndian64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::string MidDigest(std::string_view text) {
  // The whole sequence of blocks the two passes transform, fed to the plain
  // transform; the state words are then the digest.
  std::string blocks(text.substr(0, kMidSourceLimit));
  const uint64_t bit_count = uint64_t(blocks.size()) * 8;
  const size_t used = blocks.size() % kBlock;
  const size_t padding = used < kLengthPlace ? kLengthPlace - used : kLengthPlace + kBlock - used;
  blocks.push_back('\x80');
  blocks.append(padding - 1, '\0');
  // The first pass transforms bytes 0-55 of its last block with the count;
  // those bytes stay in the buffer for the second pass.
  const std::string kept = blocks.substr(blocks.size() - kLengthPlace);
  AppendLittleEndian64(blocks, bit_count);
  // The second pass starts at position 56: 0x80 and seven zeros complete the
  // kept block, then 56 zeros and the count after the first padding.
  blocks.append(kept);
  blocks.push_back('\x80');
  blocks.append(7 + kLengthPlace, '\0');
  AppendLittleEndian64(blocks, bit_count + uint64_t(padding) * 8);

  MD5_CTX md5;
  md5.Update(blocks.data(), blocks.size());
  uint8_t digest[16];
  md5.StateBytes(digest);
  return HexOf(digest, sizeof(digest));
}

std::string Sha1Hex(std::string_view bytes) {
  uint8_t digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return HexOf(digest, sizeof(digest));
}

uint8_t Crc8Maxim(std::string_view bytes) {
  uint8_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : static_cast<uint8_t>(crc >> 1);
  }
  return crc;
}
