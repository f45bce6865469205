#include "envelope/api_envelope.h"

#include <cstring>
#include <vector>

#include "common/json_utils.h"
#include "common/text_utils.h"
#include "envelope/aes128_cbc.h"
#include "envelope/rsa_pieces.h"
#include "platform/base64/base64.h"

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y)
      return false;
  }
  return true;
}

}  // namespace

SealedFields SealParametersText(const std::string& plain, const RsaPublicKey& public_key) {
  SessionKey session;
  if (!NewSessionKey(&session))
    return {};
  std::vector<uint8_t> data = Pkcs7Pad(Bytes(plain));
  Aes128Cbc cipher(session.key, session.iv);
  if (!cipher.Encrypt(data.data(), data.size()))
    return {};
  Json::Value envelope(Json::objectValue);
  envelope["iv"] = vq::platform::base64_encode(session.iv);
  envelope["key"] = vq::platform::base64_encode(session.key);
  const std::string envelope_text = envelope.toStyledString();
  SealedFields fields;
  if (RsaSealPieces(reinterpret_cast<const uint8_t*>(envelope_text.data()), envelope_text.size(), kRsaPieceSeparator,
                    public_key, &fields.skey) != 0)
    return {};
  fields.q = vq::platform::base64_encode(data);
  return fields;
}

int ReadReplyErrno(const Json::Value& value) {
  if (value.isInt())
    return value.asInt();
  // Any other number (out of the int range, or a fraction) is an error
  // unless it is zero.
  if (value.isNumeric())
    return value.asDouble() == 0.0 ? 0 : -1;
  if (value.isString()) {
    int number = 0;
    return JsonGetInt(value, number) ? number : 0;
  }
  return 0;
}

namespace {

// A pieces text that opens to a non-empty text.
bool OpenPiecesText(const Json::Value& value, const RsaPublicKey& public_key, std::string* out) {
  return value.isString() && RsaOpenPieces(out, value.asString(), kRsaPieceSeparator, public_key) == 0 && !out->empty();
}

bool OpenAesData(Json::Value* root, const RsaPublicKey& public_key) {
  const Json::Value& reply = *root;  // reads that insert no members
  const Json::Value& t_str = reply["t_str"];
  const Json::Value& wrapped = t_str.isString() ? t_str : reply["skey"];
  std::string envelope_text;
  Json::Value envelope;
  if (!OpenPiecesText(wrapped, public_key, &envelope_text) ||
      !JsonParseBuffer(envelope_text.data(), envelope_text.size(), envelope) || !envelope.isObject() ||
      !envelope["key"].isString() || !envelope["iv"].isString())
    return false;
  auto key = vq::platform::base64_decode(envelope["key"].asString());
  auto iv = vq::platform::base64_decode(envelope["iv"].asString());
  auto data = vq::platform::base64_decode(reply["data"].asString());
  if (!key || !iv || !data || key->size() < kAesBlock || iv->size() < kAesBlock || data->empty())
    return false;
  // Whole blocks: a short last block is filled with zeros.
  data->resize((data->size() + kAesBlock - 1) / kAesBlock * kAesBlock, 0);
  Aes128Cbc cipher(std::span<const uint8_t, kAesBlock>(key->data(), kAesBlock),
                   std::span<const uint8_t, kAesBlock>(iv->data(), kAesBlock));
  if (!cipher.Decrypt(data->data(), data->size()))
    return false;
  // The JSON ends at the first zero byte; what follows the value (the
  // block padding) is not read.
  const char* plain = reinterpret_cast<const char*>(data->data());
  Json::Value opened;
  if (!JsonParseBuffer(plain, strnlen(plain, data->size()), opened))
    return false;
  (*root)["data"] = opened;
  return true;
}

}  // namespace

std::string JoinSignParams(const ApiParams& params) {
  std::string joined;
  for (const auto& [key, value] : params) {
    if (!joined.empty())
      joined += '&';
    joined += WideToUtf8(key) + "=" + WideToUtf8(value);
  }
  return joined;
}

std::string EscapeSealedField(std::string_view text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr("!'()*-./:_~", c) != nullptr;
    if (plain && c != '\0') {
      out += c;
    } else {
      out += '%';
      out += kDigits[static_cast<uint8_t>(c) >> 4];
      out += kDigits[static_cast<uint8_t>(c) & 15];
    }
  }
  return out;
}

int BuildSignedApiRequest(const Json::Value& request, ApiParams params, const RsaPublicKey& public_key,
                          std::string_view signing_constant, Json::Value* out) {
  const Json::Value none;
  const Json::Value& payload = request.isObject() ? request["params"] : none;
  const Json::Value& method = request.isObject() ? request["method"] : none;
  const std::string plain = payload.isObject() ? Json::StyledWriter().write(payload) : std::string();
  const SealedFields sealed = plain.empty() ? SealedFields{} : SealParametersText(plain, public_key);

  if (method.isString() && method.asString() == "GET")
    params[u"q"] = Utf8ToWide(sealed.q);
  params[u"skey"] = Utf8ToWide(sealed.skey);
  const std::string signed_text = JoinSignParams(params) + std::string(signing_constant);
  params[u"sign"] = Utf8ToWide(Md5HexString(signed_text.data(), signed_text.size()));
  params[u"q"] = Utf8ToWide(EscapeSealedField(sealed.q));
  params[u"skey"] = Utf8ToWide(EscapeSealedField(sealed.skey));

  if (out) {
    *out = Json::Value(Json::objectValue);
    for (const auto& [key, value] : params)
      (*out)[WideToUtf8(key)] = WideToUtf8(value);
  }
  return 1;
}

bool VerifyReplySignature(const Json::Value& root, const RsaPublicKey& public_key) {
  if (!root.isObject() || !root["data"].isString())
    return false;
  std::string digest;
  if (!OpenPiecesText(root["sig"], public_key, &digest))
    return false;
  const std::string data = root["data"].asString();
  // The digest of no bytes is d41d8cd9...; Md5HexString gives "" for them.
  static const std::string kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
  const std::string expected = data.empty() ? kEmptyDigest : Md5HexString(data.data(), data.size());
  return EqualsIgnoreCase(digest, expected);
}

bool OpenReplyData(Json::Value* root, const RsaPublicKey& public_key) {
  const Json::Value& reply = *root;  // reads that insert no members
  const Json::Value& type = reply["type"];
  if (!type.isInt())
    return true;
  if (type.asInt() == 1) {
    std::string opened;
    Json::Value value;
    if (!OpenPiecesText(reply["data"], public_key, &opened) || !JsonParseBuffer(opened.data(), opened.size(), value))
      return false;
    (*root)["data"] = value;
    return true;
  }
  if (type.asInt() == 2)
    return OpenAesData(root, public_key);
  return true;
}

bool ParseApiReply(std::string_view text, Json::Value* root, const RsaPublicKey& public_key, int* errno_out) {
  if (!root || text.empty())
    return false;
  if (!JsonParseBuffer(text.data(), text.size(), *root) || !root->isObject())
    return false;
  const Json::Value& reply = *root;  // reads that insert no members
  const int error = ReadReplyErrno(reply["errno"]);
  if (errno_out)
    *errno_out = error;
  if (error != 0)
    return false;
  // Data must be a text, signed, and not empty, whatever the type.
  if (!VerifyReplySignature(reply, public_key) || reply["data"].asString().empty())
    return false;
  Json::Value opened = *root;
  if (!OpenReplyData(&opened, public_key))
    return false;
  *root = std::move(opened);
  return true;
}
