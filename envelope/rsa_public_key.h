// An RSA public key of the account API or the update service (OpenSSL).
//
// Its stored form is the layout the services' keys come in: the bit count as
// a little-endian 16-bit number, then the modulus and the public exponent,
// each a big-endian field of bits / 8 bytes (514 bytes for a 2048-bit key,
// 258 for a 1024-bit one). Keys of 1024 to 4096 bits (a multiple of 8) with
// an odd exponent above 1 are accepted.
//
// A key is an immutable value once made; it may be shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct evp_pkey_st;

class RsaPublicKey {
 public:
  // nullopt for bytes that are not such a key.
  static std::optional<RsaPublicKey> FromStoredBytes(std::span<const uint8_t> bytes);
  // Big-endian modulus and exponent (leading zeros allowed).
  static std::optional<RsaPublicKey> FromComponents(std::span<const uint8_t> modulus,
                                                    std::span<const uint8_t> exponent);

  std::vector<uint8_t> StoredBytes() const;
  // The modulus length in bytes: the size of one RSA block.
  size_t ModulusBytes() const { return modulus_.size(); }
  evp_pkey_st* Key() const { return key_.get(); }

 private:
  std::vector<uint8_t> modulus_;   // without leading zeros, ModulusBytes() long
  std::vector<uint8_t> exponent_;  // without leading zeros
  std::shared_ptr<evp_pkey_st> key_;
};
