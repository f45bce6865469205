#include "install/stats/stat_sender.h"

#include "common/app_settings.h"
#include "platform/net/host_port.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_abi.h"
#include "platform/zel/zel_net_curl.h"

namespace {

constexpr uint16_t kStatPort = 443;        // when the host names none
constexpr long kConnectTimeoutMs = 20000;  // name resolution and connection
constexpr long kTimeoutMs = 60000;         // the whole exchange

std::string StringSetting(vq::platform::SettingsStore& store, std::u16string_view name, std::string fallback) {
  std::u16string value;
  if (store.get_string(kConfigKey, name, &value) != vq::platform::SettingsStatus::Ok || value.empty())
    return fallback;
  return vq::text::to_utf8(value);
}

}  // namespace

StatEndpoint ReadStatEndpoint() {
  vq::platform::SettingsStore store = vq::platform::SettingsStore::current_user();
  StatEndpoint endpoint;
  endpoint.host = StringSetting(store, kStatHostValue, kDefaultStatHost);
  if (!vq::platform::parse_host_port(endpoint.host, kStatPort))
    endpoint.host = kDefaultStatHost;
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

namespace {

// The handle and header lists of one request, released together.
class StatTransfer {
 public:
  explicit StatTransfer(ZelNetTable table) : table_(table), handle_(table.EasyInit()) {}
  ~StatTransfer() {
    table_.SlistFreeAll(headers_);
    table_.SlistFreeAll(resolve_);
    if (handle_)
      table_.EasyCleanup(handle_);
  }
  StatTransfer(const StatTransfer&) = delete;
  StatTransfer& operator=(const StatTransfer&) = delete;

  CURL* handle() const { return handle_; }
  template <typename T>
  bool Set(CURLoption option, T value) {
    return table_.EasySetopt(handle_, option, value) == CURLE_OK;
  }
  bool SetList(CURLoption option, curl_slist*& list, const std::string& line) {
    curl_slist* longer = table_.SlistAppend(list, line.c_str());
    if (!longer)
      return false;
    list = longer;
    return Set(option, list);
  }
  curl_slist*& headers() { return headers_; }
  curl_slist*& resolve() { return resolve_; }

 private:
  ZelNetTable table_;
  CURL* handle_;
  curl_slist* headers_ = nullptr;
  curl_slist* resolve_ = nullptr;
};

// The answer's body is not needed.
size_t DropBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

bool SendStatRequest(const std::string& body, const StatEndpoint& endpoint, const std::string& server_address,
                     ZelNetTable table) {
  const vq::platform::Result<vq::platform::HostPort> host = vq::platform::parse_host_port(endpoint.host, kStatPort);
  StatTransfer transfer(table);
  if (!host || !transfer.handle())
    return false;
  const std::string url = "https://" + endpoint.host + kStatPath;
  using WriteFn = size_t (*)(char*, size_t, size_t, void*);
  bool ready =
      transfer.Set(CURLOPT_URL, url.c_str()) && transfer.Set(static_cast<CURLoption>(kZelNetOptDirectConnect), 1L) &&
      transfer.Set(CURLOPT_USERAGENT, endpoint.user_agent.c_str()) &&
      transfer.Set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs) && transfer.Set(CURLOPT_TIMEOUT_MS, kTimeoutMs) &&
      transfer.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) &&
      transfer.Set(CURLOPT_POSTFIELDS, body.c_str()) &&
      transfer.Set(CURLOPT_WRITEFUNCTION, static_cast<WriteFn>(&DropBody)) &&
      transfer.SetList(CURLOPT_HTTPHEADER, transfer.headers(), "Content-Type: application/json");
  if (ready && !endpoint.ca_bundle.empty())
    ready = transfer.Set(CURLOPT_CAINFO, endpoint.ca_bundle.c_str());
  if (ready && !server_address.empty())
    ready = transfer.SetList(CURLOPT_RESOLVE, transfer.resolve(),
                             host->host + ":" + std::to_string(host->port) + ":" + server_address);
  long status = 0;
  return ready && table.EasyPerform(transfer.handle()) == CURLE_OK &&
         table.EasyGetinfo(transfer.handle(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}
