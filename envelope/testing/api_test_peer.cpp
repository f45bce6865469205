#include "envelope/testing/api_test_peer.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <stdexcept>
#include <vector>

#include "common/text_utils.h"
#include "envelope/aes128_cbc.h"
#include "envelope/rsa_pieces.h"
#include "platform/base64/base64.h"
#include "platform/text/hex_digit.h"

namespace {

std::vector<uint8_t> Component(EVP_PKEY* key, const char* name) {
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1)
    throw std::runtime_error("no key component");
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(number)));
  BN_bn2bin(number, bytes.data());
  BN_free(number);
  return bytes;
}

EVP_PKEY* Generate(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!key)
    throw std::runtime_error("RSA key generation failed");
  return key;
}

std::string PercentDecode(std::string_view text) {
  auto digit = [](char c) { return vq::text::hex_digit_value(c); };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(digit(text[i + 1]) << 4 | digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

}  // namespace

ApiTestPeer::ApiTestPeer(int bits)
    : private_key_(Generate(bits), &EVP_PKEY_free),
      public_key_(*RsaPublicKey::FromComponents(Component(private_key_.get(), OSSL_PKEY_PARAM_RSA_N),
                                                Component(private_key_.get(), OSSL_PKEY_PARAM_RSA_E))) {}

std::optional<std::string> ApiTestPeer::DecryptPieces(std::string_view text) const {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t next = text.find(kRsaPieceSeparator, at);
    auto cipher = vq::platform::base64_decode(text.substr(at, next == text.npos ? text.npos : next - at));
    KeyContext ctx(EVP_PKEY_CTX_new(private_key_.get(), nullptr), &EVP_PKEY_CTX_free);
    std::vector<uint8_t> plain(public_key_.ModulusBytes());
    size_t written = plain.size();
    if (!cipher || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), plain.data(), &written, cipher->data(), cipher->size()) != 1)
      return std::nullopt;
    out.append(reinterpret_cast<const char*>(plain.data()), written);
    if (next == text.npos)
      return out;
    at = next + 3;
  }
}

std::string ApiTestPeer::SignPieces(std::string_view data) const {
  const size_t piece = public_key_.ModulusBytes() - 11;
  std::string out;
  for (size_t at = 0; at < data.size(); at += piece) {
    KeyContext ctx(EVP_PKEY_CTX_new(private_key_.get(), nullptr), &EVP_PKEY_CTX_free);
    std::vector<uint8_t> signature(public_key_.ModulusBytes());
    size_t written = signature.size();
    const std::string_view chunk = data.substr(at, piece);
    if (EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_sign(ctx.get(), signature.data(), &written, reinterpret_cast<const uint8_t*>(chunk.data()),
                      chunk.size()) != 1)
      throw std::runtime_error("signing failed");
    signature.resize(written);
    if (!out.empty())
      out += kRsaPieceSeparator;
    out += vq::platform::base64_encode(signature);
  }
  return out;
}

std::optional<std::string> ApiTestPeer::OpenSealedRequest(std::string_view escaped_q,
                                                          std::string_view escaped_skey) const {
  std::optional<std::string> envelope_text = DecryptPieces(PercentDecode(escaped_skey));
  Json::Value envelope;
  if (!envelope_text || !Json::Reader().parse(*envelope_text, envelope) || !envelope.isObject())
    return std::nullopt;
  auto key = vq::platform::base64_decode(envelope["key"].asString());
  auto iv = vq::platform::base64_decode(envelope["iv"].asString());
  auto data = vq::platform::base64_decode(PercentDecode(escaped_q));
  if (!key || !iv || !data || key->size() != 16 || iv->size() != 16 || data->empty())
    return std::nullopt;
  Aes128Cbc cipher(std::span<const uint8_t, 16>(key->data(), 16), std::span<const uint8_t, 16>(iv->data(), 16));
  if (!cipher.Decrypt(data->data(), data->size()))
    return std::nullopt;
  const uint8_t pad = data->back();
  if (pad == 0 || pad > 16 || pad > data->size())
    return std::nullopt;
  return std::string(data->begin(), data->end() - pad);
}

Json::Value ApiTestPeer::SealReply(int type, const Json::Value& data) const {
  const std::string text = Json::FastWriter().write(data);
  Json::Value reply(Json::objectValue);
  reply["errno"] = 0;
  reply["type"] = type;
  if (type == 1) {
    reply["data"] = SignPieces(text);
  } else if (type == 2) {
    SessionKey session;
    NewSessionKey(&session);
    std::vector<uint8_t> sealed = Pkcs7Pad({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    Aes128Cbc(session.key, session.iv).Encrypt(sealed.data(), sealed.size());
    Json::Value envelope(Json::objectValue);
    envelope["key"] = vq::platform::base64_encode(session.key);
    envelope["iv"] = vq::platform::base64_encode(session.iv);
    reply["t_str"] = SignPieces(envelope.toStyledString());
    reply["data"] = vq::platform::base64_encode(sealed);
  } else {
    reply["data"] = text;
  }
  Resign(&reply);
  return reply;
}

void ApiTestPeer::Resign(Json::Value* reply) const {
  const std::string data = (*reply)["data"].asString();
  (*reply)["sig"] = SignPieces(Md5HexString(data.data(), data.size()));
}

std::string ApiTestPeer::Text(const Json::Value& reply) { return Json::FastWriter().write(reply); }

std::string ApiTestPeer::UnescapeField(std::string_view text) { return PercentDecode(text); }

const ApiTestPeer& SharedApiTestPeer() {
  static const ApiTestPeer peer;
  return peer;
}
