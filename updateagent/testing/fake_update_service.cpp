#include "updateagent/testing/fake_update_service.h"

#include <stdlib.h>

#include "common/text_utils.h"
#include "envelope/testing/api_test_peer.h"
#include "platform/folders/folders.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "updateagent/testing/cab_fixtures.h"
#include "updateagent/update_helpers.h"
#include "updateagent/update_service_settings.h"

namespace update_testing {

namespace {

using vq::net::testing::HttpRequest;
using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;

TestHttpServer::Options TlsOptions() {
  TestHttpServer::Options options;
  options.tls = true;
  options.addresses.clear();
  for (int i = 1; i <= 7; ++i)
    options.addresses.push_back("127.0.0." + std::to_string(i));
  return options;
}

std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> query;
  const size_t mark = target.find('?');
  if (mark == std::string::npos)
    return query;
  size_t at = mark + 1;
  while (at <= target.size()) {
    size_t end = target.find('&', at);
    if (end == std::string::npos)
      end = target.size();
    const std::string pair = target.substr(at, end - at);
    const size_t equals = pair.find('=');
    if (equals != std::string::npos)
      query[pair.substr(0, equals)] = pair.substr(equals + 1);
    at = end + 1;
  }
  return query;
}

}  // namespace

FakeUpdateService::FakeUpdateService() : tls_(TlsOptions()) {
  tls_.Handle("/main/v1/upgrade/info", [this](const HttpRequest& request) {
    UpdateRequest opened = Open(request);
    Answer answer;
    {
      std::lock_guard lock(mu);
      requests_.push_back(opened);
      answer = answer_;
    }
    return answer ? answer(opened) : HttpResponse{500, "no answer set"};
  });
  plain_.Handle("/main/v1/st/cm.gif", HttpResponse{200, "GIF89a"});
  tls_.Handle("/main/v1/st/cm.gif", HttpResponse{200, "GIF89a"});
}

UpdateRequest FakeUpdateService::Open(const HttpRequest& request) const {
  UpdateRequest opened;
  opened.http = request;
  opened.query = QueryOf(request.target);
  const std::string body = request.body.rfind("q=", 0) == 0 ? request.body.substr(2) : std::string();
  const ApiTestPeer& peer = SharedApiTestPeer();
  if (auto text = peer.OpenSealedRequest(body, opened.query["skey"])) {
    Json::Reader().parse(*text, opened.data);
  }
  // The signature: the sorted pairs without "sign", "skey" unescaped.
  std::string joined;
  for (const auto& [name, value] : opened.query) {
    if (name == "sign")
      continue;
    if (!joined.empty())
      joined += '&';
    joined += name + "=" + (name == "skey" ? ApiTestPeer::UnescapeField(value) : value);
  }
  joined += kSigningConstant;
  opened.signature_ok = opened.query["sign"] == Md5HexString(joined.data(), joined.size());
  return opened;
}

void FakeUpdateService::SetAnswer(Answer answer) {
  std::lock_guard lock(mu);
  answer_ = std::move(answer);
}

void FakeUpdateService::AnswerWith(int type, const Json::Value& info) {
  Json::Value data(Json::objectValue);
  data["ugradeInfo"] = info;
  const std::string text = Reply(type, data);
  SetAnswer([text](const UpdateRequest&) { return HttpResponse{200, text}; });
}

std::vector<UpdateRequest> FakeUpdateService::Requests() const {
  std::lock_guard lock(mu);
  return requests_;
}

std::string FakeUpdateService::ServeFile(const std::string& name, const std::string& bytes) {
  tls_.Handle("/pkg/" + name, HttpResponse{200, bytes});
  return "https://localhost:" + std::to_string(tls_.port()) + "/pkg/" + name;
}

std::string FakeUpdateService::Reply(int type, const Json::Value& data) {
  if (type == 0) {
    Json::Value reply(Json::objectValue);
    reply["errno"] = 0;
    reply["data"] = data;
    return ApiTestPeer::Text(reply);
  }
  return ApiTestPeer::Text(SharedApiTestPeer().SealReply(type, data));
}

Json::Value FakeUpdateService::UpgradeInfo(const std::string& url, const std::string& version, const std::string& md5) {
  Json::Value info(Json::objectValue);
  info["downloadUrl"] = url;
  info["version"] = version;
  info["verMd5"] = md5;
  return info;
}

UpdateAgentHome::UpdateAgentHome(const FakeUpdateService& service) {
  setenv("XDG_CACHE_HOME", (folder() / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder() / "run").c_str(), 1);
  (void)vq::platform::ensure_private_folder(folder() / "run");
  vq::platform::SettingsStore user = vq::platform::SettingsStore::current_user();
  const std::u16string host = u"localhost:" + vq::text::from_utf8(std::to_string(service.port()));
  for (const char16_t* name : {u"DomesticHost", u"DomesticPreHost", u"DomesticTestHost", u"InternationalHost",
                               u"InternationalPreHost", u"InternationalTestHost", u"StatisticsHost"})
    (void)user.set_string(kUpdateAgentKey, name, host);
  (void)user.set_string(kUpdateAgentKey, u"StatisticsTestHost",
                        u"localhost:" + vq::text::from_utf8(std::to_string(service.statistics_port())));
  (void)user.set_string(kUpdateAgentKey, u"PinnedAddresses",
                        u"127.0.0.2;127.0.0.3;127.0.0.4;127.0.0.5;127.0.0.6;127.0.0.7");
  (void)user.set_binary(kUpdateAgentKey, u"PublicKey", SharedApiTestPeer().public_key().StoredBytes());
  (void)user.set_string(kUpdateAgentKey, u"SigningConstant", vq::text::from_utf8(kSigningConstant));
  (void)user.set_string(kUpdateAgentKey, u"Publishers", vq::text::from_utf8(kTestPublisher));
  (void)user.set_string(kUpdateAgentKey, u"PublisherAuthorities", vq::text::from_utf8(Signers().authority));
}

UpdateAgentHome::~UpdateAgentHome() {
  unsetenv("XDG_CACHE_HOME");
  unsetenv("XDG_RUNTIME_DIR");
}

std::string FileMd5(const std::string& path) {
  return vq::text::to_utf8(update_helpers::FileMd5Hex(vq::text::from_utf8(path)));
}

}  // namespace update_testing
