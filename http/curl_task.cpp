#include "http/curl_task.h"

#include "platform/text/utf.h"

namespace httpworker {

std::unique_ptr<http_task> curl_task::Clone() const {
  auto copy = std::make_unique<curl_task>(table_);
  copy->url_ = url_;
  copy->connect_timeout_ms_ = connect_timeout_ms_;
  copy->timeout_ms_ = timeout_ms_;
  copy->post_ = post_;
  copy->post_data_ = post_data_;
  copy->resolve_ = resolve_;
  copy->headers_ = headers_;
  CopyObserverTo(copy.get());
  return copy;
}

int curl_task::Perform() {
  CEasyCurl curl(table_);
  curl.SetUrl(vq::text::from_utf8(url_));
  curl.SetConnectTimeoutMs(connect_timeout_ms_);
  curl.SetTimeoutMs(timeout_ms_);
  for (const std::string& line : headers_)
    curl.AddHeaderLine(line);
  if (!resolve_.empty())
    curl.AddResolve(resolve_);
  if (post_)
    curl.SetPostData(post_data_);
  const int result = curl.Request(u"", true);
  response_code_ = curl.GetResponseCode();
  effective_url_ = curl.GetEffectiveUrl();
  std::vector<uint8_t> body = curl.TakeBody();
  body_.assign(body.begin(), body.end());
  return result;
}

}  // namespace httpworker
