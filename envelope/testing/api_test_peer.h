// A stand-in for the account API service (or the update service) in tests:
// it holds a key pair made when it is constructed — a test key that exists
// only in the test process — opens sealed requests with the private key and
// seals and signs replies as the service does. Tests only.
#pragma once

#include <json/json.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "envelope/rsa_public_key.h"

struct evp_pkey_st;

class ApiTestPeer {
 public:
  explicit ApiTestPeer(int bits = 2048);

  const RsaPublicKey& public_key() const { return public_key_; }

  // The parameters text of a sealed request from its escaped "q" and
  // "skey" fields; nullopt when anything does not open.
  std::optional<std::string> OpenSealedRequest(std::string_view escaped_q, std::string_view escaped_skey) const;
  // An RSA pieces text sealed with the public key, decrypted.
  std::optional<std::string> DecryptPieces(std::string_view text) const;
  // `data` signed with the private key as an RSA pieces text (block type 1).
  std::string SignPieces(std::string_view data) const;

  // A reply object: {"errno": 0, "type": type, "data": ..., "sig": ...}
  // with "data" sealed for the type (0: the JSON text as it is, 1: RSA
  // pieces, 2: AES with the key in "t_str") and "sig" signing it.
  Json::Value SealReply(int type, const Json::Value& data) const;
  // "sig" for the reply's current "data".
  void Resign(Json::Value* reply) const;
  static std::string Text(const Json::Value& reply);
  // A field as it was before EscapeSealedField.
  static std::string UnescapeField(std::string_view text);

 private:
  std::shared_ptr<evp_pkey_st> private_key_;
  RsaPublicKey public_key_;
};

// One peer of 2048 bits for the whole test process (made at first use).
const ApiTestPeer& SharedApiTestPeer();
