#include "envelope/rsa_public_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>

namespace {

constexpr size_t kMinBits = 1024;
constexpr size_t kMaxBits = 4096;

std::span<const uint8_t> StripLeadingZeros(std::span<const uint8_t> number) {
  size_t zeros = 0;
  while (zeros < number.size() && number[zeros] == 0)
    ++zeros;
  return number.subspan(zeros);
}

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

EVP_PKEY* MakeKey(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent) {
  Owned<BIGNUM, BN_free> n(BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr));
  Owned<BIGNUM, BN_free> e(BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr));
  Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(OSSL_PARAM_BLD_new());
  if (!n || !e || !builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
    return nullptr;
  Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(builder.get()));
  Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return nullptr;
  return key;
}

}  // namespace

std::optional<RsaPublicKey> RsaPublicKey::FromComponents(std::span<const uint8_t> modulus,
                                                         std::span<const uint8_t> exponent) {
  modulus = StripLeadingZeros(modulus);
  exponent = StripLeadingZeros(exponent);
  const size_t bits = modulus.size() * 8;
  // The top byte must have its top bit set, so the key has whole bytes.
  if (bits < kMinBits || bits > kMaxBits || (modulus[0] & 0x80) == 0 || (modulus.back() & 1) == 0 || exponent.empty() ||
      exponent.size() > modulus.size() || (exponent.back() & 1) == 0 || (exponent.size() == 1 && exponent[0] == 1))
    return std::nullopt;
  EVP_PKEY* key = MakeKey(modulus, exponent);
  if (!key)
    return std::nullopt;
  RsaPublicKey out;
  out.modulus_.assign(modulus.begin(), modulus.end());
  out.exponent_.assign(exponent.begin(), exponent.end());
  out.key_.reset(key, &EVP_PKEY_free);
  return out;
}

std::optional<RsaPublicKey> RsaPublicKey::FromStoredBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2)
    return std::nullopt;
  const size_t bits = bytes[0] | size_t(bytes[1]) << 8;
  const size_t field = bits / 8;
  if (bits % 8 != 0 || bits < kMinBits || bits > kMaxBits || bytes.size() != 2 + 2 * field)
    return std::nullopt;
  std::optional<RsaPublicKey> key = FromComponents(bytes.subspan(2, field), bytes.subspan(2 + field, field));
  // The bit count must be the modulus's own.
  if (key && key->ModulusBytes() != field)
    return std::nullopt;
  return key;
}

std::vector<uint8_t> RsaPublicKey::StoredBytes() const {
  const size_t field = modulus_.size();
  std::vector<uint8_t> out(2 + 2 * field, 0);
  out[0] = static_cast<uint8_t>(field * 8);
  out[1] = static_cast<uint8_t>((field * 8) >> 8);
  std::copy(modulus_.begin(), modulus_.end(), out.begin() + 2);
  std::copy(exponent_.begin(), exponent_.end(), out.end() - static_cast<ptrdiff_t>(exponent_.size()));
  return out;
}
