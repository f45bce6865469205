#include "setup/windows/setup_links.h"

#include <gtest/gtest.h>

#include <string>

#include "common/app_settings.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/host_port_cases.h"
#include "platform/text/utf.h"

namespace {

TEST(SetupLinksTest, PagesAreChosenByLanguageOnTheConfiguredHosts) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::SettingsStore settings(temp / "settings");
  SetupLinkHosts defaults = ReadSetupLinkHosts(settings);
  EXPECT_EQ(defaults.international, kDefaultSiteHost);
  EXPECT_EQ(defaults.domestic, kDefaultSiteHostCn);

  ASSERT_EQ(settings.set_string(kConfigKey, kSiteHostValue, u"www.example.com:8443"), vq::platform::SettingsStatus::Ok);
  ASSERT_EQ(settings.set_string(kConfigKey, kSiteHostCnValue, u"cn.example.com"), vq::platform::SettingsStatus::Ok);
  const SetupLinkHosts hosts = ReadSetupLinkHosts(settings);
  struct Case {
    int language;
    const char* licence;
    const char* privacy;
  };
  const Case cases[] = {
      {0, "https://www.example.com:8443/en/license/vaultiq/", "https://www.example.com:8443/en/privacy/"},
      {1, "https://cn.example.com/data-recovery-user-protocol.html",
       "https://cn.example.com/data-recovery-privacy.html"},
      {2, "https://www.example.com:8443/ru/license/vaultiq/", "https://www.example.com:8443/ru/privacy/"},
      {7, "https://www.example.com:8443/en/license/vaultiq/", "https://www.example.com:8443/en/privacy/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(LicenceUrl(hosts, c.language), c.licence);
    EXPECT_EQ(PrivacyUrl(hosts, c.language), c.privacy);
  }
}

TEST(SetupLinksTest, AHostSettingThatIsNoHostKeepsTheDefault) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::SettingsStore settings(temp / "settings");
  for (const char16_t* bad : {u"", u"evil.example/path?", u"user@host", u"host:port", u"host:", u".host", u"a b",
                              u"host:80:81", u"javascript:x"}) {
    SCOPED_TRACE(vq::text::to_utf8(bad));
    ASSERT_EQ(settings.set_string(kConfigKey, kSiteHostValue, bad), vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(ReadSetupLinkHosts(settings).international, kDefaultSiteHost);
  }
}

TEST(SetupLinksTest, AHostFollowsTheOneHostRule) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::SettingsStore settings(temp / "settings");
  for (const vq::platform::testing::HostPortCase& c : vq::platform::testing::kHostPortCases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(settings.set_string(kConfigKey, kSiteHostValue, vq::text::from_utf8(c.text)),
              vq::platform::SettingsStatus::Ok);
    const std::string host = c.usable ? c.text : kDefaultSiteHost;
    EXPECT_EQ(PrivacyUrl(ReadSetupLinkHosts(settings), 0), "https://" + host + "/en/privacy/");
  }
}

}  // namespace
