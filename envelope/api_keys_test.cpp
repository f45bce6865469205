#include "envelope/api_keys.h"

#include <gtest/gtest.h>

#include "envelope/api_envelope.h"
#include "envelope/testing/api_test_peer.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;

TEST(AccountApiKeys, SettingsOverrideTheBuiltInValues) {
  ScopedTempFolder temp;
  SettingsStore user(temp / "user");
  const AccountApiKeys built_in = BuiltInAccountApiKeys();
  EXPECT_EQ(built_in.public_key.ModulusBytes(), 256u);
  EXPECT_TRUE(IsSigningConstant(built_in.signing_constant));

  AccountApiKeys keys = LoadAccountApiKeys(user);
  EXPECT_EQ(keys.public_key.StoredBytes(), built_in.public_key.StoredBytes());
  EXPECT_EQ(keys.signing_constant, built_in.signing_constant);

  const ApiTestPeer& peer = SharedApiTestPeer();
  EXPECT_EQ(user.set_binary(kAccountApiKey, u"PublicKey", peer.public_key().StoredBytes()),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(user.set_string(kAccountApiKey, u"SigningConstant", u"00112233445566778899aabbccddeeff"),
            vq::platform::SettingsStatus::Ok);
  keys = LoadAccountApiKeys(user);
  EXPECT_EQ(keys.public_key.StoredBytes(), peer.public_key().StoredBytes());
  EXPECT_EQ(keys.signing_constant, "00112233445566778899aabbccddeeff");

  // The request sealed with the configured key opens at the peer.
  Json::Value request(Json::objectValue), out;
  request["params"]["a"] = 1;
  BuildSignedApiRequest(request, {}, keys.public_key, keys.signing_constant, &out);
  EXPECT_TRUE(peer.OpenSealedRequest(out["q"].asString(), out["skey"].asString()));
}

TEST(AccountApiKeys, BadSettingsFallBackToTheBuiltInValues) {
  ScopedTempFolder temp;
  SettingsStore user(temp / "user");
  const AccountApiKeys built_in = BuiltInAccountApiKeys();
  struct Case {
    const char* name;
    std::vector<uint8_t> key;
    std::u16string constant;
  };
  const Case cases[] = {
      {"cut key, upper-case constant", {0x00, 0x08, 0xC0}, u"00112233445566778899AABBCCDDEEFF"},
      {"no key, short constant", {}, u"0011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(user.set_binary(kAccountApiKey, u"PublicKey", c.key), vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(user.set_string(kAccountApiKey, u"SigningConstant", c.constant), vq::platform::SettingsStatus::Ok);
    AccountApiKeys keys = LoadAccountApiKeys(user);
    EXPECT_EQ(keys.public_key.StoredBytes(), built_in.public_key.StoredBytes());
    EXPECT_EQ(keys.signing_constant, built_in.signing_constant);
  }
  EXPECT_EQ(user.set_string(kAccountApiKey, u"PublicKey", u"not binary"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(LoadAccountApiKeys(user).public_key.StoredBytes(), built_in.public_key.StoredBytes());
}

}  // namespace
