#include "telemetry/telemetry_settings.h"

#include <optional>

#include "platform/net/host_port.h"
#include "platform/settings/settings_store.h"
#include "platform/text/split.h"
#include "platform/text/utf.h"

namespace vq::telemetry {

namespace {

// Placeholders of the deployment: names and addresses that never reach
// anyone until the settings give the real service.
constexpr char kDefaultHost[] = "telemetry.vaultiq.example";
constexpr const char* kDefaultAddresses[] = {
    "192.0.2.11",   "192.0.2.12", "192.0.2.13",   "198.51.100.14", "198.51.100.15", "198.51.100.16",
    "203.0.113.17", "192.0.2.18", "203.0.113.19", "203.0.113.20",  "198.51.100.21", "192.0.2.22",
};
constexpr char16_t kDefaultProductId[] = u"vaultiq";

std::optional<std::u16string> ReadString(const platform::SettingsStore& store, const char16_t* name) {
  std::u16string value;
  if (store.get_string(kTelemetrySettingsKey, name, &value) != platform::SettingsStatus::Ok)
    return std::nullopt;
  return value;
}

std::vector<std::string> ParseAddresses(const std::string& text) {
  std::vector<std::string> addresses;
  for (std::string_view item : text::split(text, ",", text::EmptyPieces::drop, text::Spaces::trim)) {
    if (platform::is_ipv4_address(item))
      addresses.emplace_back(item);
  }
  return addresses;
}

}  // namespace

TelemetrySettings TelemetrySettings::BuiltIn() {
  TelemetrySettings settings;
  settings.host_name = kDefaultHost;
  settings.fallback_addresses.assign(std::begin(kDefaultAddresses), std::end(kDefaultAddresses));
  settings.product_id = kDefaultProductId;
  return settings;
}

TelemetrySettings TelemetrySettings::Load() {
  TelemetrySettings settings = BuiltIn();
  const platform::SettingsStore store = platform::SettingsStore::local_machine();
  // An unusable host leaves the built-in one in place.
  if (std::optional<std::u16string> host = ReadString(store, u"host")) {
    if (const platform::Result<platform::HostPort> parsed = platform::parse_host_port(text::to_utf8(*host), 443)) {
      settings.host_name = parsed->host;
      settings.port = parsed->port;
    }
  }
  // An empty list is a choice: no fixed addresses at all.
  if (std::optional<std::u16string> addresses = ReadString(store, u"fallbackAddresses"))
    settings.fallback_addresses = ParseAddresses(text::to_utf8(*addresses));
  if (std::optional<std::u16string> id = ReadString(store, u"productId"); id && !id->empty())
    settings.product_id = *id;
  return settings;
}

std::string TelemetrySettings::Url() const {
  std::string url = "https://";
  url += host_name;
  if (port != 443) {
    url += ':';
    url += std::to_string(port);
  }
  url += kUploadPath;
  return url;
}

std::string TelemetrySettings::ResolveEntry(const std::string& address) const {
  std::string entry = host_name;
  entry += ':';
  entry += std::to_string(port);
  entry += ':';
  entry += address;
  return entry;
}

}  // namespace vq::telemetry
