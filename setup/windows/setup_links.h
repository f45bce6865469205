// The licence and privacy pages the installer's window links to, chosen by
// the user-interface language: Chinese on the domestic site, English and
// Russian (and any other language, in English) on the international one.
// The two hosts are settings of the current user's Config key, "siteHost"
// and "siteHostCn" ("name" or "name:port"), so a deployment names the
// maker's sites; the addresses are always https. Any thread.
#pragma once

#include <string>

#include "platform/settings/settings_store.h"

inline constexpr char16_t kSiteHostValue[] = u"siteHost";
inline constexpr char16_t kSiteHostCnValue[] = u"siteHostCn";
inline constexpr char kDefaultSiteHost[] = "www.vaultiq.invalid";
inline constexpr char kDefaultSiteHostCn[] = "www.vaultiq-cn.invalid";

struct SetupLinkHosts {
  std::string international = kDefaultSiteHost;
  std::string domestic = kDefaultSiteHostCn;
};

// The hosts from the settings, as written; a value that breaks the host rule
// of platform/net/host_port.h keeps the default.
SetupLinkHosts ReadSetupLinkHosts(const vq::platform::SettingsStore& user_settings);

// Language index 0 English, 1 Chinese, 2 Russian; any other is English.
std::string LicenceUrl(const SetupLinkHosts& hosts, int language);
std::string PrivacyUrl(const SetupLinkHosts& hosts, int language);
