#include "telemetry/telemetry_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/host_port.h"
#include "platform/net/testing/host_port_cases.h"
#include "platform/net/testing/ipv4_cases.h"
#include "platform/text/utf.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

TEST(TelemetrySettings, SettingsReplaceTheBuiltInValuesWhenUsable) {
  struct Case {
    const char* name;
    std::optional<std::u16string> host, addresses, product;
    std::string url;
    std::string resolve;  // of 10.0.0.1
    std::vector<std::string> fallbacks;
    std::u16string product_id;
  };
  const TelemetrySettings built_in = TelemetrySettings::BuiltIn();
  const std::string default_url = "https://" + built_in.host_name + "/nbmk/x6/ai/pjk.hok";
  const std::string default_resolve = built_in.host_name + ":443:10.0.0.1";
  const Case cases[] = {
      {"nothing set", {}, {}, {}, default_url, default_resolve, built_in.fallback_addresses, u"vaultiq"},
      {"a host",
       u"ev.vaultiq.test",
       {},
       {},
       "https://ev.vaultiq.test/nbmk/x6/ai/pjk.hok",
       "ev.vaultiq.test:443:10.0.0.1",
       built_in.fallback_addresses,
       u"vaultiq"},
      {"a host and port",
       u"localhost:8443",
       u"127.0.0.2, 127.0.0.3",
       u"vq-test",
       "https://localhost:8443/nbmk/x6/ai/pjk.hok",
       "localhost:8443:10.0.0.1",
       {"127.0.0.2", "127.0.0.3"},
       u"vq-test"},
      {"a host with a path",
       u"evil.test/x?",
       {},
       {},
       default_url,
       default_resolve,
       built_in.fallback_addresses,
       u"vaultiq"},
      {"a host with credentials",
       u"user@evil.test",
       {},
       {},
       default_url,
       default_resolve,
       built_in.fallback_addresses,
       u"vaultiq"},
      {"port zero",
       u"ev.vaultiq.test:0",
       {},
       {},
       default_url,
       default_resolve,
       built_in.fallback_addresses,
       u"vaultiq"},
      {"port too large",
       u"ev.vaultiq.test:65536",
       {},
       {},
       default_url,
       default_resolve,
       built_in.fallback_addresses,
       u"vaultiq"},
      {"addresses that are not IPv4 left out",
       {},
       u"10.1.1.1,::1,host.test,10.1.1.300,,10.1.1.2",
       {},
       default_url,
       default_resolve,
       {"10.1.1.1", "10.1.1.2"},
       u"vaultiq"},
      {"an empty list", {}, u"", {}, default_url, default_resolve, {}, u"vaultiq"},
      {"an empty product id", {}, {}, u"", default_url, default_resolve, built_in.fallback_addresses, u"vaultiq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TelemetryTestEnv env;
    platform::SettingsStore store = env.machine();
    if (c.host) {
      EXPECT_EQ(store.set_string(kTelemetrySettingsKey, u"host", *c.host), vq::platform::SettingsStatus::Ok);
    }
    if (c.addresses) {
      EXPECT_EQ(store.set_string(kTelemetrySettingsKey, u"fallbackAddresses", *c.addresses),
                vq::platform::SettingsStatus::Ok);
    }
    if (c.product) {
      EXPECT_EQ(store.set_string(kTelemetrySettingsKey, u"productId", *c.product), vq::platform::SettingsStatus::Ok);
    }
    const TelemetrySettings settings = TelemetrySettings::Load();
    EXPECT_EQ(settings.Url(), c.url);
    EXPECT_EQ(settings.ResolveEntry("10.0.0.1"), c.resolve);
    EXPECT_EQ(settings.fallback_addresses, c.fallbacks);
    EXPECT_EQ(settings.product_id, c.product_id);
  }
}

TEST(TelemetrySettings, AHostFollowsTheOneHostRule) {
  const TelemetrySettings built_in = TelemetrySettings::BuiltIn();
  for (const platform::testing::HostPortCase& c : platform::testing::kHostPortCases) {
    SCOPED_TRACE(c.text);
    testing::TelemetryTestEnv env;
    (void)env.machine().set_string(kTelemetrySettingsKey, u"host", text::from_utf8(c.text));
    const TelemetrySettings settings = TelemetrySettings::Load();
    EXPECT_EQ(settings.host_name, c.usable ? c.host : built_in.host_name);
    EXPECT_EQ(settings.port, c.usable ? c.port : built_in.port);
  }
}

TEST(TelemetrySettings, AFallbackAddressFollowsTheOneIpv4Rule) {
  for (const platform::testing::Ipv4Case& c : platform::testing::kIpv4Cases) {
    SCOPED_TRACE(c.text);
    testing::TelemetryTestEnv env;
    (void)env.machine().set_string(kTelemetrySettingsKey, u"fallbackAddresses", text::from_utf8(c.text));
    const std::vector<std::string> expected = c.address ? std::vector<std::string>{c.text} : std::vector<std::string>{};
    EXPECT_EQ(TelemetrySettings::Load().fallback_addresses, expected);
  }
}

TEST(TelemetrySettings, TheBuiltInListHasTwelveAddresses) {
  const TelemetrySettings settings = TelemetrySettings::BuiltIn();
  ASSERT_EQ(settings.fallback_addresses.size(), 12u);
  for (const std::string& address : settings.fallback_addresses)
    EXPECT_TRUE(platform::is_ipv4_address(address)) << address;
}

}  // namespace
}  // namespace vq::telemetry
