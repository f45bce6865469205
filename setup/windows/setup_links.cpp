#include "setup/windows/setup_links.h"

#include "common/app_settings.h"
#include "platform/text/utf.h"

namespace {

// Letters, digits, '-', '.' and one ':' before a port of digits: nothing
// that could change what the address means.
bool IsHostText(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-' || host.front() == ':')
    return false;
  const size_t colon = host.find(':');
  for (size_t i = 0; i < host.size(); ++i) {
    const char c = host[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (i > colon ? !digit : !(letter || digit || c == '-' || c == '.' || (i == colon && i + 1 < host.size())))
      return false;
  }
  return true;
}

std::string HostSetting(const vq::platform::SettingsStore& store, std::u16string_view name, const char* fallback) {
  std::u16string value;
  if (store.get_string(kConfigKey, name, &value) != vq::platform::SettingsStatus::Ok)
    return fallback;
  const std::string host = vq::text::to_utf8(value);
  return IsHostText(host) ? host : fallback;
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
