// Test support: the update service and the statistics service on the local
// HTTP(S) test server, and a private home for the agent.
//
// UpdateAgentHome points the user's folders (configuration, data, cache,
// runtime) into a fresh temporary folder, trusts the test server's
// authority for HTTPS, and points every update-agent setting at a
// FakeUpdateService: all hosts at "localhost:<port>", the pinned addresses
// at 127.0.0.2-127.0.0.7, the public key at the shared test peer's, and the
// publisher check at the test signers (cab_fixtures.h).
//
// FakeUpdateService listens with TLS on 127.0.0.1-127.0.0.7 and with plain
// HTTP (the test statistics host) on its own port. It opens every sealed
// update request with the test peer's private key, checks its signature,
// and answers with the handler the test set (500 until then). Handlers run
// on the server's threads. Tests only.
#pragma once

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "http/http_test_support.h"
#include "platform/net/testing/test_http_server.h"

namespace update_testing {

inline constexpr char kSigningConstant[] = "0123456789abcdef0123456789abcdef";

struct UpdateRequest {
  vq::net::testing::HttpRequest http;
  std::map<std::string, std::string> query;  // as sent (escaped)
  Json::Value data;                          // the opened "q"; null when it did not open
  bool signature_ok = false;
};

class FakeUpdateService {
 public:
  using Answer = std::function<vq::net::testing::HttpResponse(const UpdateRequest&)>;

  FakeUpdateService();
  bool ok() const { return tls_.ok() && plain_.ok(); }
  uint16_t port() const { return tls_.port(); }
  uint16_t statistics_port() const { return plain_.port(); }
  vq::net::testing::TestHttpServer& server() { return tls_; }
  vq::net::testing::TestHttpServer& statistics_server() { return plain_; }

  void SetAnswer(Answer answer);
  // Answers every request with a reply of `type` around {"ugradeInfo": info}.
  void AnswerWith(int type, const Json::Value& info);
  std::vector<UpdateRequest> Requests() const;
  // Serves `bytes` at "/pkg/<name>"; the URL.
  std::string ServeFile(const std::string& name, const std::string& bytes);

  // A reply text: type 0 (the data object as it is), 1 or 2 (sealed and
  // signed by the test peer).
  static std::string Reply(int type, const Json::Value& data);
  static Json::Value UpgradeInfo(const std::string& url, const std::string& version, const std::string& md5);

 private:
  UpdateRequest Open(const vq::net::testing::HttpRequest& request) const;

  mutable std::mutex mu;
  Answer answer_;
  std::vector<UpdateRequest> requests_;
  // Last: their threads stop first.
  vq::net::testing::TestHttpServer tls_;
  vq::net::testing::TestHttpServer plain_;
};

class UpdateAgentHome {
 public:
  explicit UpdateAgentHome(const FakeUpdateService& service);
  ~UpdateAgentHome();
  const vq::platform::ScopedTempFolder& folder() const { return network_.folder(); }
  std::string Path(const std::string& name) const { return folder() / name; }

 private:
  vq::http_testing::ScopedNetworkHome network_;
};

// The MD5 of a file's bytes as 32 lower-case hexadecimal digits.
std::string FileMd5(const std::string& path);

}  // namespace update_testing
