#include "envelope/aes128_cbc.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

Aes128Cbc::Aes128Cbc(std::span<const uint8_t, kAesBlock> key, std::span<const uint8_t, kAesBlock> iv) {
  std::copy(key.begin(), key.end(), key_.begin());
  std::copy(iv.begin(), iv.end(), chain_.begin());
}

Aes128Cbc::~Aes128Cbc() { OPENSSL_cleanse(key_.data(), key_.size()); }

bool Aes128Cbc::Encrypt(uint8_t* data, size_t length) { return Run(true, data, length); }

bool Aes128Cbc::Decrypt(uint8_t* data, size_t length) { return Run(false, data, length); }

bool Aes128Cbc::Run(bool encrypt, uint8_t* data, size_t length) {
  if (length % kAesBlock != 0 || length > static_cast<size_t>(INT32_MAX) - kAesBlock || (!data && length))
    return false;
  if (length == 0)
    return true;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key_.data(), chain_.data(), encrypt) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
    return false;
  std::vector<uint8_t> out(length + kAesBlock);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data, static_cast<int>(length)) != 1 ||
      static_cast<size_t>(written) != length)
    return false;
  // The next call continues from the last ciphertext block.
  const uint8_t* last_cipher = (encrypt ? out.data() : data) + length - kAesBlock;
  std::copy(last_cipher, last_cipher + kAesBlock, chain_.begin());
  std::copy(out.begin(), out.begin() + static_cast<ptrdiff_t>(length), data);
  return true;
}

std::vector<uint8_t> Pkcs7Pad(std::span<const uint8_t> bytes) {
  const size_t pad = kAesBlock - bytes.size() % kAesBlock;
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  out.insert(out.end(), pad, static_cast<uint8_t>(pad));
  return out;
}

bool NewSessionKey(SessionKey* out) {
  uint8_t random[2 * kAesBlock];
  if (!out || RAND_bytes(random, sizeof(random)) != 1)
    return false;
  std::copy(random, random + kAesBlock, out->key.begin());
  std::copy(random + kAesBlock, random + 2 * kAesBlock, out->iv.begin());
  OPENSSL_cleanse(random, sizeof(random));
  return true;
}
