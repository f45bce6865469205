// RSA "pieces texts": a byte string cut into pieces that each fit one RSA
// block (PKCS #1 v1.5), each piece processed with the public key and
// Base64-encoded, the pieces joined by a separator ("|&|" for the services).
//
// Sealing encrypts (block type 2, random padding): pieces of (modulus bytes -
// 11) bytes. Opening recovers data the service signed with its private key
// (block type 1); no piece may be longer than the modulus. Both return 0 on
// success and non-zero otherwise. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "envelope/rsa_public_key.h"

inline constexpr char kRsaPieceSeparator[] = "|&|";

// An empty input or a failed encryption is a failure (`out` is then empty).
int RsaSealPieces(const uint8_t* bytes, size_t length, std::string_view separator, const RsaPublicKey& key,
                  std::string* out);

// Splits `text` at each separator and appends the recovered data of every
// piece to `out`. An empty piece before a separator fails the call; an empty
// last piece (a trailing separator, or no text) adds nothing. A piece that
// is no Base64, decodes to nothing, or does not open fails the call.
int RsaOpenPieces(std::string* out, std::string_view text, std::string_view separator, const RsaPublicKey& key);
