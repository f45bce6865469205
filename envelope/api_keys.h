// The account API's public key and signing constant.
//
// Both are settings of the current user, with the program's built-in values
// as defaults, so that a test or staging service can be reached without a
// new build:
//   "Software\Corvix\Vaultiq\AccountApi"
//     "PublicKey"        binary  the key in its stored form (rsa_public_key.h)
//     "SigningConstant"  string  32 lower-case hexadecimal characters
// A value that is missing uses the built-in one; a value that is there but
// not of that form is logged and the built-in one is used. Any thread.
#pragma once

#include <string>

#include "envelope/rsa_public_key.h"
#include "platform/settings/settings_store.h"

inline constexpr char16_t kAccountApiKey[] = u"Software\\Corvix\\Vaultiq\\AccountApi";

struct AccountApiKeys {
  RsaPublicKey public_key;
  std::string signing_constant;
};

AccountApiKeys BuiltInAccountApiKeys();
AccountApiKeys LoadAccountApiKeys(const vq::platform::SettingsStore& user);
// From the current user's settings.
AccountApiKeys LoadAccountApiKeys();

// 32 lower-case hexadecimal characters.
bool IsSigningConstant(std::string_view text);
