#include "loginservice/helpers/service_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "envelope/api_keys.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/host_port_cases.h"
#include "platform/net/testing/ipv4_cases.h"
#include "platform/text/utf.h"

namespace {

TEST(ServiceSettings, OnlySecureAddressesOrLoopbackOnesServe) {
  struct Case {
    const char16_t* url;
    bool ok;
  };
  const Case cases[] = {
      {u"https://account.example/pages/", true},
      {u"HTTPS://account.example:8443/x?y#z", true},
      {u"http://127.0.0.1:8080/", true},
      {u"http://127.1.2.3/", true},
      {u"http://localhost/", true},
      {u"http://[::1]:99/", true},
      {u"http://account.example/", false},
      {u"http://127.0.0.1.evil.example/", false},
      {u"http://128.0.0.1/", false},
      {u"http://127.0.0.256/", false},
      {u"https://user@account.example/", false},
      {u"https://account.example:99999/", false},
      {u"https:///path", false},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"https://account.example/a b", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.url));
    EXPECT_EQ(IsServiceAddress(c.url), c.ok);
  }
}

TEST(ServiceSettings, AnAddressesHostFollowsTheOneHostRule) {
  for (const vq::platform::testing::HostPortCase& c : vq::platform::testing::kHostPortCases) {
    // In an address a '/' ends the host and begins the path.
    if (std::string_view(c.text).find('/') != std::string_view::npos)
      continue;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsServiceAddress(u"https://" + vq::text::from_utf8(c.text) + u"/pages/"), c.usable);
  }
}

TEST(ServiceSettings, PlainHttpGoesOnlyToLoopbackIpv4ByTheOneIpv4Rule) {
  for (const vq::platform::testing::Ipv4Case& c : vq::platform::testing::kIpv4Cases) {
    SCOPED_TRACE(c.text);
    const bool loopback = c.address && std::string_view(c.text).starts_with("127.");
    EXPECT_EQ(IsServiceAddress(u"http://" + vq::text::from_utf8(c.text) + u"/pages/"), loopback);
  }
}

TEST(ServiceSettings, AddressesComeFromTheUsersSettings) {
  vq::platform::ScopedTempFolder folder;
  vq::platform::SettingsStore user(folder.path());
  EXPECT_EQ(ReadPageHost(user), u"") << "no built-in address";
  EXPECT_EQ(ReadAccountSite(user), u"");
  ASSERT_EQ(user.set_string(kAccountApiKey, kPageHostSetting, u"http://127.0.0.1:8080/pages"),
            vq::platform::SettingsStatus::Ok);
  ASSERT_EQ(user.set_string(kAccountApiKey, kAccountSiteSetting, u"https://account.example/"),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(ReadPageHost(user), u"http://127.0.0.1:8080/pages/") << "the page paths are joined to it";
  EXPECT_EQ(ReadAccountSite(user), u"https://account.example/");
  ASSERT_EQ(user.set_string(kAccountApiKey, kPageHostSetting, u"http://pages.example/"),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(ReadPageHost(user), u"") << "plain http to another machine is not used";
}

TEST(ServiceSettings, PageAddressesCarryTheClientVersion) {
  EXPECT_EQ(BuildPageUrl(u"https://a.example/p/", u"client/login.html", u"1.2.3.4"),
            u"https://a.example/p/client/login.html?clientVer=1.2.3.4");
  EXPECT_EQ(BuildPageUrl(u"", u"client/login.html", u"1.2.3.4"), u"");
}

}  // namespace
