#include "setup/windows/setup_links.h"

#include <cstdint>

#include "common/app_settings.h"
#include "platform/net/host_port.h"
#include "platform/text/utf.h"

namespace {

constexpr uint16_t kHttpsPort = 443;

std::string HostSetting(const vq::platform::SettingsStore& store, std::u16string_view name, const char* fallback) {
  std::u16string value;
  if (store.get_string(kConfigKey, name, &value) != vq::platform::SettingsStatus::Ok)
    return fallback;
  const std::string host = vq::text::to_utf8(value);
  return vq::platform::parse_host_port(host, kHttpsPort).ok() ? host : fallback;
}

std::string Url(const SetupLinkHosts& hosts, int language, const char* english, const char* chinese,
                const char* russian) {
  if (language == kLanguageChinese)
    return "https://" + hosts.domestic + chinese;
  return "https://" + hosts.international + (language == kLanguageRussian ? russian : english);
}

}  // namespace

SetupLinkHosts ReadSetupLinkHosts(const vq::platform::SettingsStore& user_settings) {
  return {HostSetting(user_settings, kSiteHostValue, kDefaultSiteHost),
          HostSetting(user_settings, kSiteHostCnValue, kDefaultSiteHostCn)};
}

std::string LicenceUrl(const SetupLinkHosts& hosts, int language) {
  return Url(hosts, language, "/en/license/vaultiq/", "/data-recovery-user-protocol.html", "/ru/license/vaultiq/");
}

std::string PrivacyUrl(const SetupLinkHosts& hosts, int language) {
  return Url(hosts, language, "/en/privacy/", "/data-recovery-privacy.html", "/ru/privacy/");
}
