// The page-request task behind the page bridge's "getHttpRequest": an
// http_task (http_worker.h) that keeps the request settings (URL, headers,
// an optional resolve entry and POST body, a connect time-out of 30000 ms and
// a time-out of 60000 ms) and performs them as one CEasyCurl transfer with
// the body kept in memory. The page window is its observer.
//
// Configured on the page window's thread; Perform runs on a pool thread on a
// clone, whose results (response code, body, effective URL) the observer
// reads after delivery.
#pragma once

#include <string>
#include <vector>

#include "http/easy_curl.h"
#include "http/http_worker.h"

namespace httpworker {

class curl_task final : public http_task {
 public:
  explicit curl_task(ZelNetTable table = ProcessZelNetTable()) : table_(table) {}

  std::unique_ptr<http_task> Clone() const override;
  void SetUrl(const std::string& url) override { url_ = url; }
  std::string GetEffectiveUrl() const override { return effective_url_; }
  void SetConnectTimeoutMs(long ms) override { connect_timeout_ms_ = ms; }
  void SetTimeoutMs(long ms) override { timeout_ms_ = ms; }
  void SetPostData(const std::string& body) override {
    post_ = true;
    post_data_ = body;
  }
  void SetResolve(const std::string& entry) override { resolve_ = entry; }
  void AddHeader(const std::string& line) override { headers_.push_back(line); }
  long GetResponseCode() const override { return response_code_; }
  std::string TakeResponseBody() override { return std::move(body_); }
  int Perform() override;

 private:
  ZelNetTable table_;
  std::string url_;
  long connect_timeout_ms_ = 30000;
  long timeout_ms_ = 60000;
  bool post_ = false;
  std::string post_data_;
  std::string resolve_;
  std::vector<std::string> headers_;
  long response_code_ = -1;
  std::string body_;
  std::string effective_url_;
};

}  // namespace httpworker
