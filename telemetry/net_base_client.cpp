// The designed progress callback is libcurl's double-based one.
#define CURL_DISABLE_DEPRECATION
#include "telemetry/net_base_client.h"

#include "telemetry/upload_loop.h"

namespace vq::telemetry {

namespace {

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

NetBaseClient::~NetBaseClient() {
  // The library goes with module_; libcurl's globals go first.
  if (users_ > 0)
    ZelNetTable(table_.data()).GlobalCleanup();
}

bool NetBaseClient::Init() {
  std::lock_guard lock(lock_);
  if (users_ > 0) {
    ++users_;
    return true;
  }
  module_ = platform::Module::load("ZelNetBase.dll");
  table_.fill(nullptr);
  auto init = module_.loaded() ? reinterpret_cast<ZelInitLibsFn>(module_.symbol("InitLibs")) : nullptr;
  if (init && init(table_.data()) >= 0 && ZelNetTable(table_.data()).GlobalInit(kZelNetLevel) == CURLE_OK) {
    users_ = 1;
    return true;
  }
  table_.fill(nullptr);
  module_.unload();
  return false;
}

void NetBaseClient::Release() {
  std::lock_guard lock(lock_);
  if (users_ == 0 || --users_ > 0)
    return;
  ZelNetTable(table_.data()).GlobalCleanup();
  table_.fill(nullptr);
  module_.unload();
}

bool NetBaseClient::loaded() const {
  std::lock_guard lock(lock_);
  return users_ > 0;
}

ZelNetTable NetBaseClient::Table() const {
  std::lock_guard lock(lock_);
  return users_ > 0 ? ZelNetTable(table_.data()) : ZelNetTable();
}

int NetBaseClient::OnProgress(void* self, double, double, double upload_total, double uploaded) {
  auto* client = static_cast<NetBaseClient*>(self);
  if (upload_total > 0 && upload_total <= uploaded)
    client->upload_done_ms_ = ProcessClockMs();
  return client->abort_ && client->abort_->load() ? 1 : 0;
}

CURLcode NetBaseClient::Configure(CURL* handle, const std::string& url, const std::string& body, curl_slist* resolve,
                                  curl_slist* headers) {
  const ZelNetTable net = Table();
  CURLcode result;
  if ((result = net.EasySetopt(handle, CURLOPT_VERBOSE, 0L)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_TIMEOUT_MS, limits_.timeout_ms)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_URL, url.c_str())) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_PROXY, "")) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_PROXYTYPE, kZelNetNoProxyType)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_POST, 1L)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_POSTFIELDS, body.c_str())) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()))) != CURLE_OK ||
      (resolve && (result = net.EasySetopt(handle, CURLOPT_RESOLVE, resolve)) != CURLE_OK) ||
      (result = net.EasySetopt(handle, CURLOPT_HTTPHEADER, headers)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_PROGRESSFUNCTION, &OnProgress)) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_PROGRESSDATA, static_cast<void*>(this))) != CURLE_OK ||
      (result = net.EasySetopt(handle, CURLOPT_NOPROGRESS, 0L)) != CURLE_OK)
    return result;
  return CURLE_OK;
}

PostResult NetBaseClient::Post(const std::string& url, const std::string& body, const std::string& resolve) {
  PostResult out;
  const ZelNetTable net = Table();
  if (url.empty() || net.empty())
    return out;
  CURL* handle = net.EasyInit();
  if (!handle)
    return out;
  curl_slist* resolve_list = resolve.empty() ? nullptr : net.SlistAppend(nullptr, resolve.c_str());
  curl_slist* headers = net.SlistAppend(nullptr, "Content-Type: application/json");
  CURLcode result = (!resolve.empty() && !resolve_list) || !headers
                        ? CURLE_OUT_OF_MEMORY
                        : Configure(handle, url, body, resolve_list, headers);
  upload_done_ms_ = 0;
  const uint64_t start_ms = ProcessClockMs();
  if (result == CURLE_OK)
    result = net.EasyPerform(handle);
  if (upload_done_ms_ > start_ms)
    out.timings.upload_ms = static_cast<uint32_t>(upload_done_ms_ - start_ms);
  long status = 0;
  if (result != CURLE_OK)
    out.code = result;
  else
    out.code = net.EasyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK ? status : 0;
  net.EasyGetinfo(handle, CURLINFO_NAMELOOKUP_TIME, &out.timings.name_lookup);
  net.EasyGetinfo(handle, CURLINFO_CONNECT_TIME, &out.timings.connect);
  net.EasyGetinfo(handle, CURLINFO_APPCONNECT_TIME, &out.timings.app_connect);
  net.EasyGetinfo(handle, CURLINFO_STARTTRANSFER_TIME, &out.timings.start_transfer);
  net.EasyGetinfo(handle, CURLINFO_TOTAL_TIME, &out.timings.total);
  net.EasyCleanup(handle);
  net.SlistFreeAll(resolve_list);
  net.SlistFreeAll(headers);
  return out;
}

}  // namespace vq::telemetry
