// AES-128 in CBC mode over whole blocks (OpenSSL), as the sealed account-API
// and update-request payloads use it, and the per-request session key.
//
// Aes128Cbc keeps a chaining value: after each call it is the last
// ciphertext block, so consecutive calls continue one CBC stream in either
// direction. Data is processed in place and must be whole 16-byte blocks;
// padding is the caller's (Pkcs7Pad). One object per thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr size_t kAesBlock = 16;

class Aes128Cbc {
 public:
  Aes128Cbc(std::span<const uint8_t, kAesBlock> key, std::span<const uint8_t, kAesBlock> iv);
  ~Aes128Cbc();
  Aes128Cbc(const Aes128Cbc&) = delete;
  Aes128Cbc& operator=(const Aes128Cbc&) = delete;

  // False (and nothing changed) for a length that is not a whole number of
  // blocks or when the cipher fails.
  bool Encrypt(uint8_t* data, size_t length);
  bool Decrypt(uint8_t* data, size_t length);

 private:
  bool Run(bool encrypt, uint8_t* data, size_t length);

  std::array<uint8_t, kAesBlock> key_;
  std::array<uint8_t, kAesBlock> chain_;
};

// The bytes followed by PKCS #7 padding: 1 to 16 bytes, each holding the
// count, so a whole block is added to data that already fills its blocks.
std::vector<uint8_t> Pkcs7Pad(std::span<const uint8_t> bytes);

// The key and IV of one sealed request, 32 bytes from the system's
// cryptographic random source.
struct SessionKey {
  std::array<uint8_t, kAesBlock> key{};
  std::array<uint8_t, kAesBlock> iv{};
};
// False when the random source fails; nothing may be sealed then.
bool NewSessionKey(SessionKey* out);
