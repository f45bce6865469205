// Where usage events go: the service's host name (with an optional port),
// the twelve IPv4 addresses of the service tried when name resolution fails,
// and the product identifier given to the delivery-problem reports.
//
// All three are read from the local machine's settings (platform/settings)
// under kTelemetrySettingsKey: the strings "host" (a host with an optional
// port, platform/net/host_port.h),
// "fallbackAddresses" (IPv4 texts separated by commas) and "productId".
// Missing values, and a host that is not a host with an optional port, give
// the built-in defaults; addresses that are not IPv4 texts are left out of
// the list, and an empty list means no fixed addresses. Read on each call; any thread.
#pragma once

#include <string>
#include <vector>

namespace vq::telemetry {

inline constexpr char16_t kTelemetrySettingsKey[] = u"SOFTWARE\\ZelWardex\\Telemetry";
inline constexpr char kUploadPath[] = "/nbmk/x6/ai/pjk.hok";

struct TelemetrySettings {
  std::string host_name;
  int port = 443;
  std::vector<std::string> fallback_addresses;
  std::u16string product_id;

  static TelemetrySettings Load();
  static TelemetrySettings BuiltIn();

  // "https://host[:port]/nbmk/x6/ai/pjk.hok".
  std::string Url() const;
  // The resolve entry that sends the host's connections to `address`
  // ("host:port:address"), so TLS still checks the host's name.
  std::string ResolveEntry(const std::string& address) const;
};

}  // namespace vq::telemetry
