#include "updateagent/update_service_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/host_port_cases.h"
#include "platform/net/testing/ipv4_cases.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::SettingsStore;

class UpdateServiceSettingsTest : public ::testing::Test {
 protected:
  vq::platform::ScopedTempFolder temp_;
  SettingsStore store_{temp_.path()};
};

TEST_F(UpdateServiceSettingsTest, BuiltInValuesStandWhenNothingIsSet) {
  const UpdateServiceSettings settings = LoadUpdateServiceSettings(store_);
  const UpdateServiceSettings built_in = BuiltInUpdateServiceSettings();
  EXPECT_EQ(settings.update_hosts, built_in.update_hosts);
  EXPECT_EQ(settings.pinned_addresses.size(), 6u);
  EXPECT_EQ(settings.public_key.ModulusBytes(), 128u);
  EXPECT_EQ(settings.signing_constant.size(), 32u);
  EXPECT_EQ(settings.publishers.size(), 6u);
  EXPECT_FALSE(settings.publisher_authorities.empty());
}

TEST_F(UpdateServiceSettingsTest, UsableSettingsReplaceTheBuiltInValues) {
  EXPECT_EQ(store_.set_string(kUpdateAgentKey, u"InternationalPreHost", u"pre.example.test:8443"),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store_.set_string(kUpdateAgentKey, u"PinnedAddresses", u"10.0.0.1; 10.0.0.2"),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store_.set_string(kUpdateAgentKey, u"SigningConstant", u"00112233445566778899aabbccddeeff"),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store_.set_string(kUpdateAgentKey, u"Publishers", u"One Ltd.;Two Ltd."), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store_.set_string(kUpdateAgentKey, u"PublisherAuthorities", u"/etc/ca.pem"),
            vq::platform::SettingsStatus::Ok);
  const UpdateServiceSettings settings = LoadUpdateServiceSettings(store_);
  EXPECT_EQ(settings.update_hosts[1][1], "pre.example.test:8443");
  EXPECT_EQ(settings.pinned_addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(settings.signing_constant, "00112233445566778899aabbccddeeff");
  EXPECT_EQ(settings.publishers, (std::vector<std::u16string>{u"One Ltd.", u"Two Ltd."}));
  EXPECT_EQ(settings.publisher_authorities, "/etc/ca.pem");
}

TEST_F(UpdateServiceSettingsTest, UnusableSettingsLeaveTheBuiltInValues) {
  struct Case {
    const char* name;
    const char16_t* value_name;
    std::u16string value;
  };
  const Case cases[] = {
      {"host with a path", u"DomesticHost", u"evil.test/x"},
      {"port out of range", u"DomesticHost", u"a.test:70000"},
      {"empty port", u"DomesticHost", u"a.test:"},
      {"address that is a name", u"PinnedAddresses", u"10.0.0.1;host.test"},
      {"no addresses", u"PinnedAddresses", u" ; "},
      {"constant in capitals", u"SigningConstant", u"00112233445566778899AABBCCDDEEFF"},
      {"short constant", u"SigningConstant", u"0011"},
  };
  const UpdateServiceSettings built_in = BuiltInUpdateServiceSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store_.set_string(kUpdateAgentKey, c.value_name, c.value), vq::platform::SettingsStatus::Ok);
    const UpdateServiceSettings settings = LoadUpdateServiceSettings(store_);
    EXPECT_EQ(settings.update_hosts, built_in.update_hosts);
    EXPECT_EQ(settings.pinned_addresses, built_in.pinned_addresses);
    EXPECT_EQ(settings.signing_constant, built_in.signing_constant);
    (void)store_.delete_value(kUpdateAgentKey, c.value_name);
  }
  EXPECT_EQ(store_.set_binary(kUpdateAgentKey, u"PublicKey", {1, 2, 3}), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(LoadUpdateServiceSettings(store_).public_key.StoredBytes(), built_in.public_key.StoredBytes());
}

TEST_F(UpdateServiceSettingsTest, AHostFollowsTheOneHostRule) {
  const UpdateServiceSettings built_in = BuiltInUpdateServiceSettings();
  for (const vq::platform::testing::HostPortCase& c : vq::platform::testing::kHostPortCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsHostText(c.text), c.usable);
    EXPECT_EQ(store_.set_string(kUpdateAgentKey, u"InternationalHost", vq::text::from_utf8(c.text)),
              vq::platform::SettingsStatus::Ok);
    const UpdateServiceSettings settings = LoadUpdateServiceSettings(store_);
    EXPECT_EQ(settings.update_hosts[1][0], c.usable ? c.text : built_in.update_hosts[1][0]);
    if (c.usable) {
      EXPECT_EQ(PinnedResolveEntry(settings, u"", 0),
                std::string(c.host) + ":" + std::to_string(c.port) + ":" + settings.pinned_addresses[0]);
    }
  }
}

TEST_F(UpdateServiceSettingsTest, APinnedAddressFollowsTheOneIpv4Rule) {
  const UpdateServiceSettings built_in = BuiltInUpdateServiceSettings();
  for (const vq::platform::testing::Ipv4Case& c : vq::platform::testing::kIpv4Cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(store_.set_string(kUpdateAgentKey, u"PinnedAddresses", vq::text::from_utf8(c.text)),
              vq::platform::SettingsStatus::Ok);
    const std::vector<std::string> expected = c.address ? std::vector<std::string>{c.text} : built_in.pinned_addresses;
    EXPECT_EQ(LoadUpdateServiceSettings(store_).pinned_addresses, expected);
  }
}

TEST(UpdateEndpoints, FamilyAndEnvironmentChooseTheHost) {
  UpdateServiceSettings settings = BuiltInUpdateServiceSettings();
  settings.update_hosts = {{{"d.test", "d-pre.test", "d-test.test"}, {"i.test", "i-pre.test", "i-test.test:444"}}};
  struct Case {
    const char* name;
    bool international;
    std::u16string environment;
    std::string url;
  };
  const Case cases[] = {
      {"domestic production", false, u"", "https://d.test/main/v1/upgrade/info"},
      {"pre in capitals", false, u"PRE", "https://d-pre.test/main/v1/upgrade/info"},
      {"domestic test", false, u"test", "https://d-test.test/main/v1/upgrade/info"},
      {"a name that only Unicode folds to test is production", false, u"te\u017Ft",
       "https://d.test/main/v1/upgrade/info"},
      {"unknown is production", true, u"staging", "https://i.test/main/v1/upgrade/info"},
      {"international test with a port", true, u"Test", "https://i-test.test:444/main/v1/upgrade/info"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpdateInfoUrl(settings, c.international, c.environment), c.url);
  }
}

TEST(UpdateEndpoints, StatisticsGoPlainOnlyToTheTestHost) {
  UpdateServiceSettings settings = BuiltInUpdateServiceSettings();
  settings.statistics_host = "st.test";
  settings.statistics_test_host = "st-test.test:8080";
  EXPECT_EQ(StatisticsUrl(settings, u"test"), "http://st-test.test:8080/main/v1/st/cm.gif");
  EXPECT_EQ(StatisticsUrl(settings, u"pre"), "https://st.test/main/v1/st/cm.gif");
  EXPECT_EQ(StatisticsUrl(settings, u""), "https://st.test/main/v1/st/cm.gif");
}

TEST(UpdateEndpoints, PinsOnlyWithinTheAddressList) {
  UpdateServiceSettings settings = BuiltInUpdateServiceSettings();
  settings.update_hosts[1] = {"i.test", "i-pre.test:8443", "i-test.test"};
  settings.pinned_addresses = {"10.0.0.1", "10.0.0.2"};
  EXPECT_EQ(PinnedResolveEntry(settings, u"", 0), "i.test:443:10.0.0.1");
  EXPECT_EQ(PinnedResolveEntry(settings, u"pre", 1), "i-pre.test:8443:10.0.0.2");
  EXPECT_EQ(PinnedResolveEntry(settings, u"", -1), "");
  EXPECT_EQ(PinnedResolveEntry(settings, u"", 2), "");
}

}  // namespace
