// The update request's sealed parameters and the update service's reply.
//
// Sealing (BuildSealedRequest): a request description {"url", "method",
// "hash", "data", "callbackName", "cookie", "set_post_data"} has its "data"
// object sealed as the account-API envelope seals (envelope/):
// "q" the AES-128-CBC payload, "skey" the RSA-sealed key and IV. The query
// carries the common parameters, the escaped "skey" and "sign" (the MD5 of
// the joined parameters with the raw "skey", followed by the signing
// constant); a GET also signs and carries "q", a POST sends "q=" with the
// escaped "q" as its body.
//
// Unsealing (UnsealUpdateReply): {"errno", "type", "data", "t_str"/"skey"}.
// Type 1 data is an RSA pieces text the service signed; type 2 data is AES
// under a key the service signed. Only those two types count as signed: the
// caller lets nothing but a signed reply offer a package. Other types are
// accepted as they stand, unsigned.
//
// Any thread; nothing throws.
#pragma once

#include <json/json.h>

#include <string>
#include <string_view>

#include "envelope/api_envelope.h"
#include "envelope/rsa_public_key.h"

struct SealedRequest {
  std::string query;        // "?" + the joined parameters
  std::string cookie;       // the description's "cookie"
  std::string post_body;    // "q=..." for a POST that sends its payload
  std::string correlation;  // "hash" as a decimal text, or "callbackName"
};

// False only when the description is not a JSON object. `params` comes in
// with the common parameters and goes out as sent (escaped "skey", "sign").
bool BuildSealedRequest(const Json::Value& description, ApiParams* params, const RsaPublicKey& public_key,
                        std::string_view signing_constant, SealedRequest* out);

// Opens `root` (a parsed reply object) in place. False for a non-zero
// "errno", a reply of type 1 or 2 without a non-empty "data" text, or data
// that does not open. `is_signed` tells whether the reply was of type 1 or
// 2.
bool UnsealUpdateReply(Json::Value* root, const RsaPublicKey& public_key, bool* is_signed);
