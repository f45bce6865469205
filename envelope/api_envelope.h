// The sealed account-API envelope: an account page hands its request
// parameters to the service to be sealed, sends the sealed fields itself,
// and hands the reply back to be opened.
//
// Sealing: the JSON parameters are encrypted with AES-128-CBC under a fresh
// random key and IV ("q", Base64); the key and IV travel RSA-encrypted under
// the service's public key ("skey", an RSA pieces text); "sign" is the MD5
// digest of the signed pairs followed by the signing constant. The fields
// handed back are escaped for a URL.
//
// Opening: a reply is {"errno", "type", "data", "sig", "t_str"/"skey"}.
// Every accepted reply carries a signature: "sig" opens with the public key
// to the MD5 digest of "data", so only the service (the private key's
// holder) can produce one, and a tampered, cut or unsigned reply is
// refused. Type 1 data is an RSA pieces text of JSON; type 2 data is
// AES-128-CBC under the key and IV found in "t_str" (else "skey"); type 0
// and unknown types keep their data as it is.
//
// The pieces are reusable by the update request, which seals and opens the
// same way with its own key. Every function may be called from any thread.
#pragma once

#include <json/json.h>

#include <map>
#include <string>
#include <string_view>

#include "envelope/rsa_public_key.h"

using ApiParams = std::map<std::u16string, std::u16string>;

// Seals request["params"] (a non-null object; else nothing is sealed) into
// `params` and writes the final map into `out` as a JSON object of UTF-8
// texts. Only a "GET" request (request["method"]) signs "q"; every request
// signs "skey". A sealing failure leaves "q" and "skey" empty. Returns 1.
int BuildSignedApiRequest(const Json::Value& request, ApiParams params, const RsaPublicKey& public_key,
                          std::string_view signing_constant, Json::Value* out);

// Opens a reply. False for empty or malformed text, a non-zero "errno", a
// missing or wrong signature, empty data, or data that does not open; root
// then holds the reply as parsed, "data" unchanged. On success "data" holds
// the opened JSON value (types 1 and 2). `errno_out` receives "errno" (a
// number, or the decimal value of a text; 0 otherwise) when the text parsed.
bool ParseApiReply(std::string_view text, Json::Value* root, const RsaPublicKey& public_key, int* errno_out);

// The parts of both operations.

// The parameters text sealed: "q" is its PKCS #7-padded AES-128-CBC
// ciphertext under a fresh random key and IV, in Base64; "skey" is the
// styled JSON {"iv", "key"} (Base64 each) as an RSA pieces text under the
// public key. Both empty when sealing fails.
struct SealedFields {
  std::string q;
  std::string skey;
};
SealedFields SealParametersText(const std::string& plain, const RsaPublicKey& public_key);
// A reply's "errno": an int as it is, another non-zero number -1, a text
// read as a decimal number, anything else (absent included) 0.
int ReadReplyErrno(const Json::Value& value);

// "key=value" pairs of the map's UTF-8 texts in key order, joined by "&".
std::string JoinSignParams(const ApiParams& params);
// Bytes other than letters, digits and ! ' ( ) * - . / : _ ~ become "%"
// and two lower-case hexadecimal digits.
std::string EscapeSealedField(std::string_view text);
// True when root["sig"] is a text that opens to the MD5 digest (any letter
// case) of root["data"], which must be a text.
bool VerifyReplySignature(const Json::Value& root, const RsaPublicKey& public_key);
// Opens root["data"] of a type 1 or type 2 reply in place; false when it
// does not open. Other types are left as they are (true).
bool OpenReplyData(Json::Value* root, const RsaPublicKey& public_key);
