#include "envelope/rsa_pieces.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <vector>

#include "platform/base64/base64.h"

namespace {

constexpr size_t kPkcs1Overhead = 11;

using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

KeyContext NewContext(const RsaPublicKey& key) { return {EVP_PKEY_CTX_new(key.Key(), nullptr), &EVP_PKEY_CTX_free}; }

bool EncryptPiece(EVP_PKEY_CTX* ctx, const uint8_t* piece, size_t length, size_t block, std::string* out) {
  std::vector<uint8_t> cipher(block);
  size_t written = cipher.size();
  if (EVP_PKEY_encrypt(ctx, cipher.data(), &written, piece, length) != 1)
    return false;
  cipher.resize(written);
  *out += vq::platform::base64_encode(cipher);
  return true;
}

bool RecoverPiece(EVP_PKEY_CTX* ctx, std::string_view piece, size_t block, std::string* out) {
  std::optional<std::vector<uint8_t>> signature = vq::platform::base64_decode(piece);
  if (!signature || signature->empty() || signature->size() > block)
    return false;
  std::vector<uint8_t> data(block);
  size_t written = data.size();
  if (EVP_PKEY_verify_recover(ctx, data.data(), &written, signature->data(), signature->size()) != 1)
    return false;
  out->append(reinterpret_cast<const char*>(data.data()), written);
  return true;
}

}  // namespace

int RsaSealPieces(const uint8_t* bytes, size_t length, std::string_view separator, const RsaPublicKey& key,
                  std::string* out) {
  out->clear();
  const size_t block = key.ModulusBytes();
  if (!bytes || length == 0 || !key.Key() || block <= kPkcs1Overhead)
    return 1;
  KeyContext ctx = NewContext(key);
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
    return 1;
  const size_t piece = block - kPkcs1Overhead;
  for (size_t at = 0; at < length; at += piece) {
    if (at > 0)
      out->append(separator);
    if (!EncryptPiece(ctx.get(), bytes + at, std::min(piece, length - at), block, out)) {
      out->clear();
      return 1;
    }
  }
  return 0;
}

int RsaOpenPieces(std::string* out, std::string_view text, std::string_view separator, const RsaPublicKey& key) {
  if (!out || separator.empty() || !key.Key())
    return 1;
  KeyContext ctx = NewContext(key);
  if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
    return 1;
  size_t at = 0;
  for (;;) {
    const size_t next = text.find(separator, at);
    const std::string_view piece = text.substr(at, next == text.npos ? text.npos : next - at);
    if (next == text.npos) {
      if (!piece.empty() && !RecoverPiece(ctx.get(), piece, key.ModulusBytes(), out))
        return 1;
      return 0;
    }
    if (piece.empty() || !RecoverPiece(ctx.get(), piece, key.ModulusBytes(), out))
      return 1;
    at = next + separator.size();
  }
}
