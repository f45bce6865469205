#include "updateagent/sealed_request.h"

#include <cstdlib>

#include "common/json_utils.h"
#include "common/text_utils.h"

namespace {

// "hash" and "set_post_data": a number, or a decimal text.
unsigned long ReadUnsigned(const Json::Value& value, unsigned long fallback) {
  if (value.isUInt())
    return value.asUInt();
  if (value.isInt())
    return static_cast<unsigned long>(static_cast<long>(value.asInt()));
  if (value.isString())
    return std::strtoul(value.asCString(), nullptr, 10);
  return fallback;
}

}  // namespace

bool BuildSealedRequest(const Json::Value& description, ApiParams* params, const RsaPublicKey& public_key,
                        std::string_view signing_constant, SealedRequest* out) {
  if (!description.isObject() || !params || !out)
    return false;
  *out = SealedRequest{};
  const Json::Value& method = description["method"];
  const bool is_get = method.isString() && method.asString() == "GET";
  const bool is_post = method.isString() && method.asString() == "POST";
  if (description["cookie"].isString())
    out->cookie = description["cookie"].asString();
  out->correlation = std::to_string(ReadUnsigned(description["hash"], 0) & 0xFFFFFFFFul);
  if (description["callbackName"].isString() && !description["callbackName"].asString().empty())
    out->correlation = description["callbackName"].asString();
  const bool send_body = ReadUnsigned(description["set_post_data"], 1) != 0;

  SealedFields sealed;
  if (description["data"].isObject())
    sealed = SealParametersText(Json::StyledWriter().write(description["data"]), public_key);

  if (is_get)
    (*params)[u"q"] = Utf8ToWide(sealed.q);
  (*params)[u"skey"] = Utf8ToWide(sealed.skey);
  const std::string signed_text = JoinSignParams(*params) + std::string(signing_constant);
  (*params)[u"sign"] = Utf8ToWide(Md5HexString(signed_text.data(), signed_text.size()));
  params->erase(u"q");
  const std::string escaped_q = EscapeSealedField(sealed.q);
  if (is_get)
    (*params)[u"q"] = Utf8ToWide(escaped_q);
  (*params)[u"skey"] = Utf8ToWide(EscapeSealedField(sealed.skey));
  // Appended, not "?" + text: g++ 12 warns falsely (-Wrestrict) on that form.
  out->query = "?";
  out->query += JoinSignParams(*params);
  if (send_body && is_post) {
    out->post_body = "q=";
    out->post_body += escaped_q;
  }
  return true;
}

bool UnsealUpdateReply(Json::Value* root, const RsaPublicKey& public_key, bool* is_signed) {
  if (is_signed)
    *is_signed = false;
  if (!root || !root->isObject())
    return false;
  const Json::Value& reply = *root;  // reads that insert no members
  if (ReadReplyErrno(reply["errno"]) != 0)
    return false;
  const Json::Value& type = reply["type"];
  if (!type.isInt() || type.asInt() == 0)
    return true;
  if (!reply["data"].isString() || reply["data"].asString().empty())
    return false;
  const int kind = type.asInt();
  if (kind != 1 && kind != 2)
    return true;
  if (!OpenReplyData(root, public_key))
    return false;
  if (is_signed)
    *is_signed = true;
  return true;
}
