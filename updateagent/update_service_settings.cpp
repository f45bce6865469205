#include "updateagent/update_service_settings.h"

#include <cstdint>
#include <optional>

#include "common/log_writer.h"
#include "envelope/api_keys.h"
#include "platform/net/host_port.h"
#include "platform/text/split.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::SettingsStatus;
using vq::platform::SettingsStore;

// The update service's 1024-bit key; its exponent is 65537.
constexpr uint8_t kBuiltInModulus[] = {
    0xCA, 0xB2, 0xAB, 0x68, 0xBA, 0xB0, 0xC2, 0xB5, 0xD0, 0xDF, 0x6A, 0xD2, 0xD4, 0x33, 0x10, 0x03, 0x2D, 0x81, 0xDD,
    0xE7, 0x09, 0x85, 0x87, 0x6F, 0x50, 0x7B, 0x8A, 0x2A, 0x1B, 0x63, 0x25, 0x91, 0xBA, 0x2D, 0x42, 0xC9, 0xEA, 0x95,
    0x2E, 0xBB, 0x4E, 0x31, 0x71, 0xE8, 0x4D, 0x24, 0x8A, 0x74, 0xE1, 0xC0, 0xD8, 0x55, 0x73, 0x47, 0xAF, 0x4F, 0x6A,
    0xE9, 0x92, 0x44, 0xB7, 0x98, 0xCA, 0xAC, 0x54, 0xC6, 0xDA, 0xB9, 0x3B, 0xD3, 0xC1, 0xA3, 0x7C, 0x95, 0x01, 0x39,
    0xBB, 0x23, 0x00, 0x1F, 0x31, 0x48, 0x72, 0x0E, 0xB8, 0x00, 0xFD, 0xF1, 0x5D, 0xA5, 0x3E, 0x8E, 0xEC, 0x27, 0x2D,
    0xEA, 0x0E, 0x75, 0x96, 0x75, 0xFF, 0xFA, 0xA6, 0x34, 0x59, 0x47, 0x93, 0xAA, 0xBC, 0xFE, 0xD8, 0x40, 0x09, 0x92,
    0x7E, 0xC0, 0xE9, 0x18, 0x1D, 0x0D, 0x43, 0xC6, 0x86, 0x6F, 0xDE, 0xB5, 0x0F, 0x69,
};
constexpr uint8_t kBuiltInExponent[] = {0x01, 0x00, 0x01};
constexpr char kBuiltInSigningConstant[] = "594b52e58cd049b7b4791378b4ee17f4";

// Names by [international][environment]; the same order for the built-in
// hosts.
constexpr const char16_t* kHostValueNames[2][3] = {
    {u"DomesticHost", u"DomesticPreHost", u"DomesticTestHost"},
    {u"InternationalHost", u"InternationalPreHost", u"InternationalTestHost"},
};
constexpr const char* kBuiltInHosts[2][3] = {
    {"upgrade.vaultiq.com", "upgrade-pre.vaultiq.com", "upgrade-test.vaultiq.com"},
    {"intl-upgrade.vaultiq.com", "intl-upgrade-pre.vaultiq.com", "intl-upgrade-test.vaultiq.com"},
};
constexpr const char* kBuiltInPinnedAddresses[] = {"203.0.113.10",  "203.0.113.11",  "203.0.113.12",
                                                   "198.51.100.20", "198.51.100.21", "198.51.100.22"};
constexpr const char16_t* kBuiltInPublishers[] = {
    u"Corvix Software Co., Ltd.",    u"Corvix Technology Co., Ltd.", u"Corvix Network Technology Co., Ltd.",
    u"Corvix Information Co., Ltd.", u"Vaultiq Software Ltd.",       u"vaultiq.com",
};
constexpr char kBuiltInAuthorities[] = "/etc/ssl/certs/ca-certificates.crt";

constexpr uint16_t kDefaultHttpsPort = 443;
constexpr char kUpdateInfoPath[] = "/main/v1/upgrade/info";
constexpr char kStatisticsPath[] = "/main/v1/st/cm.gif";

// A list setting: pieces between semicolons, spaces around them dropped,
// empty ones left out.
std::vector<std::string> Split(std::string_view text) {
  const std::vector<std::string_view> pieces =
      vq::text::split(text, ";", vq::text::EmptyPieces::drop, vq::text::Spaces::trim);
  return {pieces.begin(), pieces.end()};
}

// The string value as UTF-8 when it is there; logged and nothing when it
// is there but `valid` refuses it.
template <typename Valid>
std::optional<std::string> ReadText(const SettingsStore& user, const char16_t* name, Valid valid) {
  std::u16string value;
  if (user.get_string(kUpdateAgentKey, name, &value) == SettingsStatus::NotFound)
    return std::nullopt;
  const std::string text = vq::text::to_utf8(value);
  if (valid(text))
    return text;
  VQ_LOG(kLogWarn, u"The setting %s of the update agent is not usable; the built-in value is used", name);
  return std::nullopt;
}

}  // namespace

ServiceEnvironment EnvironmentOf(std::u16string_view environment) {
  if (vq::text::equals_ignore_ascii_case(environment, u"test"))
    return ServiceEnvironment::kTest;
  if (vq::text::equals_ignore_ascii_case(environment, u"pre"))
    return ServiceEnvironment::kPreRelease;
  return ServiceEnvironment::kProduction;
}

bool IsHostText(std::string_view text) { return vq::platform::parse_host_port(text, kDefaultHttpsPort).ok(); }

UpdateServiceSettings BuiltInUpdateServiceSettings() {
  static const std::optional<RsaPublicKey> key = RsaPublicKey::FromComponents(kBuiltInModulus, kBuiltInExponent);
  UpdateServiceSettings settings{.public_key = *key};
  for (int family = 0; family < 2; ++family) {
    for (int environment = 0; environment < 3; ++environment)
      settings.update_hosts[family][environment] = kBuiltInHosts[family][environment];
  }
  settings.statistics_host = "st.vaultiq.com";
  settings.statistics_test_host = "st-test.vaultiq.com";
  settings.pinned_addresses.assign(std::begin(kBuiltInPinnedAddresses), std::end(kBuiltInPinnedAddresses));
  settings.signing_constant = kBuiltInSigningConstant;
  settings.publishers.assign(std::begin(kBuiltInPublishers), std::end(kBuiltInPublishers));
  settings.publisher_authorities = kBuiltInAuthorities;
  return settings;
}

UpdateServiceSettings LoadUpdateServiceSettings(const SettingsStore& user) {
  UpdateServiceSettings settings = BuiltInUpdateServiceSettings();
  for (int family = 0; family < 2; ++family) {
    for (int environment = 0; environment < 3; ++environment) {
      if (auto host = ReadText(user, kHostValueNames[family][environment], IsHostText))
        settings.update_hosts[family][environment] = *host;
    }
  }
  if (auto host = ReadText(user, u"StatisticsHost", IsHostText))
    settings.statistics_host = *host;
  if (auto host = ReadText(user, u"StatisticsTestHost", IsHostText))
    settings.statistics_test_host = *host;
  auto addresses_valid = [](const std::string& text) {
    const std::vector<std::string> pieces = Split(text);
    for (const std::string& piece : pieces) {
      if (!vq::platform::is_ipv4_address(piece))
        return false;
    }
    return !pieces.empty();
  };
  if (auto addresses = ReadText(user, u"PinnedAddresses", addresses_valid))
    settings.pinned_addresses = Split(*addresses);
  std::vector<uint8_t> stored;
  if (user.get_binary(kUpdateAgentKey, u"PublicKey", &stored) != SettingsStatus::NotFound) {
    if (std::optional<RsaPublicKey> key = RsaPublicKey::FromStoredBytes(stored))
      settings.public_key = *key;
    else
      VQ_LOG(kLogWarn, u"The setting PublicKey of the update agent is no RSA public key; the built-in key is used");
  }
  if (auto constant = ReadText(user, u"SigningConstant", IsSigningConstant))
    settings.signing_constant = *constant;
  if (auto publishers = ReadText(user, u"Publishers", [](const std::string& t) { return !Split(t).empty(); })) {
    settings.publishers.clear();
    for (const std::string& name : Split(*publishers))
      settings.publishers.push_back(vq::text::from_utf8(name));
  }
  if (auto file = ReadText(user, u"PublisherAuthorities", [](const std::string& t) { return !t.empty(); }))
    settings.publisher_authorities = *file;
  return settings;
}

UpdateServiceSettings LoadUpdateServiceSettings() { return LoadUpdateServiceSettings(SettingsStore::current_user()); }

std::string UpdateInfoUrl(const UpdateServiceSettings& settings, bool international, std::u16string_view environment) {
  const auto index = static_cast<size_t>(EnvironmentOf(environment));
  return "https://" + settings.update_hosts[international ? 1 : 0][index] + kUpdateInfoPath;
}

std::string StatisticsUrl(const UpdateServiceSettings& settings, std::u16string_view environment) {
  if (EnvironmentOf(environment) == ServiceEnvironment::kTest)
    return "http://" + settings.statistics_test_host + kStatisticsPath;
  return "https://" + settings.statistics_host + kStatisticsPath;
}

std::string PinnedResolveEntry(const UpdateServiceSettings& settings, std::u16string_view environment, int index) {
  if (index < 0 || static_cast<size_t>(index) >= settings.pinned_addresses.size())
    return {};
  const vq::platform::Result<vq::platform::HostPort> host = vq::platform::parse_host_port(
      settings.update_hosts[1][static_cast<size_t>(EnvironmentOf(environment))], kDefaultHttpsPort);
  if (!host)
    return {};
  return host->host + ":" + std::to_string(host->port) + ":" + settings.pinned_addresses[static_cast<size_t>(index)];
}
