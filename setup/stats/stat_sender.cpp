#include "setup/stats/stat_sender.h"

#include "loginservice/http/easy_curl.h"
#include "mainapp/foundation/app_settings.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_abi.h"
#include "platform/zel/zel_net_curl.h"

namespace {

constexpr long kConnectTimeoutMs = 20000;  // name resolution and connection
constexpr long kTimeoutMs = 60000;         // the whole exchange

std::string StringSetting(vq::platform::SettingsStore& store, std::u16string_view name, std::string fallback) {
  std::u16string value;
  if (store.get_string(kConfigKey, name, &value) != vq::platform::SettingsStatus::Ok || value.empty())
    return fallback;
  return vq::text::to_utf8(value);
}

// "name:port" -> name and port; 443 without a port.
std::pair<std::string, std::string> SplitHost(const std::string& host) {
  const size_t colon = host.rfind(':');
  if (colon == std::string::npos || host.find(']', colon) != std::string::npos)
    return {host, "443"};
  return {host.substr(0, colon), host.substr(colon + 1)};
}

}  // namespace

StatEndpoint ReadStatEndpoint() {
  vq::platform::SettingsStore store = vq::platform::SettingsStore::current_user();
  StatEndpoint endpoint;
  endpoint.host = StringSetting(store, kStatHostValue, kDefaultStatHost);
  endpoint.user_agent = StringSetting(store, kStatUserAgentValue, kDefaultStatUserAgent);
  endpoint.ca_bundle = StringSetting(store, kZelNetCaBundleValue, "");
  return endpoint;
}

const StatEndpoint& ProcessStatEndpoint() {
  static const StatEndpoint endpoint = ReadStatEndpoint();
  return endpoint;
}

ZelNetTable StatNetTable() {
  static void* slots[kZelExportSlots] = {};
  static const bool ready = [] {
    fill_zel_net_table(slots);
    return ZelNetTable(slots).GlobalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }();
  return ready ? ZelNetTable(slots) : ZelNetTable();
}

bool SendStatRequest(const std::string& body, const StatEndpoint& endpoint, const std::string& server_address,
                     ZelNetTable table) {
  auto curl = CEasyCurl::Create(table);
  if (!curl->IsValid())
    return false;
  const auto [name, port] = SplitHost(endpoint.host);
  if (curl->SetUrl(vq::text::from_utf8("https://" + endpoint.host + kStatPath)) != CURLE_OK ||
      curl->SetOption(static_cast<CURLoption>(kZelNetOptDirectConnect), 1L) != CURLE_OK ||
      curl->SetOption(CURLOPT_USERAGENT, endpoint.user_agent) != CURLE_OK ||
      curl->SetConnectTimeoutMs(kConnectTimeoutMs) != CURLE_OK || curl->SetTimeoutMs(kTimeoutMs) != CURLE_OK ||
      !curl->AddHeaderLine("Content-Type: application/json") || curl->SetPostData(body) != CURLE_OK)
    return false;
  if (!endpoint.ca_bundle.empty() && curl->SetOption(CURLOPT_CAINFO, endpoint.ca_bundle) != CURLE_OK)
    return false;
  if (!server_address.empty() && !curl->AddResolve(name + ":" + port + ":" + server_address))
    return false;
  return curl->Request(u"", false) == CURLE_OK && curl->GetResponseCode() == 200;
}
