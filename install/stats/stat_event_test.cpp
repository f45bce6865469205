#include "install/stats/stat_event.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

#include "common/app_settings.h"
#include "install/stats/stat_sender.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/host_port_cases.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"

namespace {

using vq::net::testing::HttpRequest;
using vq::net::testing::HttpResponse;
using vq::net::testing::RefusingPort;
using vq::net::testing::TestHttpServer;

StatEventSources FixedSources() {
  StatEventSources sources;
  sources.mid = [] { return u"4aa4aafa8d627e3299e2f6a678de0c39"; };
  sources.m2 = [] { return u"eeeeeeee5ddb11ca8e8a47f2fabaad5ea3bdeec72bba"; };
  sources.stored_channel = [] { return u"stored"; };
  sources.version = [] { return u"1.0.0.0"; };
  sources.os_version = [] { return u"6.1.0"; };
  sources.language_setting = [] { return 2; };
  auto counter = std::make_shared<int>(0);
  sources.new_id = [counter] { return vq::text::widen_ascii(std::string(31, 'A') + std::to_string(++*counter)); };
  sources.now_seconds = [] { return int64_t{1700000000}; };
  return sources;
}

// Requests a server received, waited for without polling.
class RequestLog {
 public:
  void Add(const HttpRequest& request) {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.push_back(request);
    arrived_.notify_all();
  }
  std::vector<HttpRequest> WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    arrived_.wait_for(hold, std::chrono::seconds(30), [&] { return requests_.size() >= count; });
    return requests_;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<HttpRequest> requests_;
};

TEST(StatRecordTest, StyledRecordHoldsEveryFieldInKeyOrder) {
  const std::string text = Json::StyledWriter().write(
      BuildStatRecord(u"clientInstall_view", UpdateExtText(false), u"setup", u"site42", FixedSources()));
  EXPECT_EQ(text,
            "{\n"
            "   \"_to\" : 6,\n"
            "   \"batch_list\" : [],\n"
            "   \"biz\" : \"data_recovery\",\n"
            "   \"channel\" : \"site42\",\n"
            "   \"e_id\" : \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA2\",\n"
            "   \"e_type\" : \"clientInstall_view\",\n"
            "   \"entry\" : \"setup\",\n"
            "   \"ext\" : \"{\\n   \\\"update\\\" : false\\n}\\n\",\n"
            "   \"ip\" : \"\",\n"
            "   \"le\" : 7,\n"
            "   \"local_timestamp\" : \"1700000000\",\n"
            "   \"login\" : 0,\n"
            "   \"m2\" : \"eeeeeeee5ddb11ca8e8a47f2fabaad5ea3bdeec72bba\",\n"
            "   \"mid\" : \"4aa4aafa8d627e3299e2f6a678de0c39\",\n"
            "   \"os_bit\" : \"64\",\n"
            "   \"os_ver\" : \"6.1.0\",\n"
            "   \"request_id\" : \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA3\",\n"
            "   \"sub_biz\" : \"pc\",\n"
            "   \"tid\" : \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1\",\n"
            "   \"total\" : 1,\n"
            "   \"ver\" : \"1.0.0.0\",\n"
            "   \"xid\" : \"\"\n"
            "}\n");
}

TEST(StatRecordTest, ChannelLanguageAndIds) {
  EXPECT_EQ(BuildStatRecord(u"clientInstall_finish", u"", u"setup", u"", FixedSources())["channel"], "stored");
  struct Case {
    const char* name;
    int setting;
    int code;
  };
  const Case cases[] = {{"English", 0, 2}, {"Chinese", 1, 0}, {"Russian", 2, 7}, {"unknown", 5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatLanguageCode(c.setting), c.code);
  }
  std::set<std::u16string> ids;
  for (int i = 0; i < 3; ++i) {
    const std::u16string id = ProcessStatSources().new_id();
    EXPECT_TRUE(std::regex_match(vq::text::to_utf8(id), std::regex("[0-9A-F]{32}"))) << vq::text::to_utf8(id);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3u);
}

class StatSenderTest : public ::testing::Test {
 protected:
  StatEndpoint Endpoint(const std::string& host) const {
    return {host, "TestAgent/2.0", vq::net::testing::test_certificate_authority()};
  }
  TestHttpServer server_{{.addresses = {"127.0.0.1", "127.0.0.3"}, .tls = true}};
};

TEST_F(StatSenderTest, OnlyAnAnswerOf200CountsAsDelivered) {
  ASSERT_TRUE(server_.ok()) << server_.error();
  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  struct Case {
    const char* name;
    HttpResponse response;
    bool delivered;
  };
  const Case cases[] = {
      {"200", {200, "ok"}, true},
      {"204", {204, ""}, false},
      {"302", {302, "", {{"Location", "/elsewhere"}}}, false},
      {"500", {500, "oops"}, false},
      {"no answer", {200, "", {}, HttpResponse::Mode::Drop}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Handle(kStatPath, c.response);
    EXPECT_EQ(SendStatRequest("{\"a\":1}", Endpoint(host)), c.delivered);
  }
  const HttpRequest request = server_.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, kStatPath);
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("User-Agent"), "TestAgent/2.0");
  EXPECT_EQ(request.body, "{\"a\":1}");

  RefusingPort refusing;
  EXPECT_FALSE(SendStatRequest("{}", Endpoint("127.0.0.1:" + std::to_string(refusing.port()))));
  EXPECT_FALSE(SendStatRequest("{}", {host, "x", "/nonexistent/ca.pem"}));
}

TEST_F(StatSenderTest, AServerAddressKeepsTheHostNameForTlsAndHost) {
  ASSERT_TRUE(server_.ok()) << server_.error();
  server_.Handle(kStatPath, HttpResponse{200, "ok"});
  const std::string host = "stat.vaultiq.test:" + std::to_string(server_.port());
  EXPECT_TRUE(SendStatRequest("{}", Endpoint(host), "127.0.0.3"));
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].local_address, "127.0.0.3");
  EXPECT_EQ(server_.requests()[0].header("Host"), host);
}

TEST_F(StatSenderTest, PostedEventsArriveWithEveryField) {
  ASSERT_TRUE(server_.ok()) << server_.error();
  RequestLog log;
  server_.Handle(kStatPath, [&log](const HttpRequest& request) {
    log.Add(request);
    return HttpResponse{200, "ok"};
  });
  PostStatEvent(u"clientUninstall_view", u"", u"remover", u"", FixedSources(),
                Endpoint("127.0.0.1:" + std::to_string(server_.port())));
  const std::vector<HttpRequest> requests = log.WaitFor(1);
  ASSERT_EQ(requests.size(), 1u);
  Json::Value record;
  ASSERT_TRUE(Json::Reader().parse(requests[0].body, record));
  EXPECT_EQ(record, BuildStatRecord(u"clientUninstall_view", u"", u"remover", u"", FixedSources()));
  EXPECT_EQ(record["entry"], "remover");
  EXPECT_EQ(record["channel"], "stored");
  EXPECT_TRUE(WaitForStatEvents(std::chrono::seconds(30)));
}

TEST(StatEndpointTest, AHostFollowsTheOneHostRule) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", temp.path().c_str());
  for (const vq::platform::testing::HostPortCase& c : vq::platform::testing::kHostPortCases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(
        vq::platform::SettingsStore::current_user().set_string(kConfigKey, kStatHostValue, vq::text::from_utf8(c.text)),
        vq::platform::SettingsStatus::Ok);
    // An empty setting counts as none: the built-in host either way.
    EXPECT_EQ(ReadStatEndpoint().host, c.usable ? c.text : kDefaultStatHost);
  }
  EXPECT_FALSE(SendStatRequest("{}", {"bad host", "x", ""}));
}

TEST(StatEventsInFlightTest, AProgramCanWaitForItsEventsToEnd) {
  auto server = std::make_unique<TestHttpServer>(TestHttpServer::Options{.tls = true});
  ASSERT_TRUE(server->ok()) << server->error();
  server->Handle(kStatPath, HttpResponse{200, "ok", {}, HttpResponse::Mode::Stall, 0});
  PostStatEvent(u"clientInstall_finish", u"", u"setup", u"", FixedSources(),
                {"127.0.0.1:" + std::to_string(server->port()), "x", vq::net::testing::test_certificate_authority()});
  ASSERT_TRUE(server->WaitForStalls(1, std::chrono::seconds(30)));
  EXPECT_FALSE(WaitForStatEvents(std::chrono::milliseconds(0))) << "the answer is held back";
  server.reset();  // the connection ends, and the send with it
  EXPECT_TRUE(WaitForStatEvents(std::chrono::seconds(30)));
}

}  // namespace
