#include "telemetry/event_sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "telemetry/event_json.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

using testing::DeliverOn;
using testing::RecordingReporter;
using testing::ScriptedPoster;

TelemetrySettings ScriptedService() {
  TelemetrySettings settings;
  settings.host_name = "svc.vaultiq.test";
  for (int i = 1; i <= 12; ++i)
    settings.fallback_addresses.push_back("10.0.0." + std::to_string(i));
  return settings;
}

std::vector<std::string> Addresses(std::initializer_list<int> numbers) {
  std::vector<std::string> out;
  for (int n : numbers)
    out.push_back(n == 0 ? std::string() : "10.0.0." + std::to_string(n));
  return out;
}

struct SenderRig {
  explicit SenderRig(ScriptedPoster::Answer answer, std::string country = "DE")
      : poster(std::move(answer)),
        sender(poster, reporter, counters, quit, ScriptedService(), [country] { return country; }) {}
  ScriptedPoster poster;
  RecordingReporter reporter;
  TelemetryCounters counters;
  std::atomic<bool> quit{false};
  EventSender sender;
};

constexpr char16_t kEvent[] = u"{\"e_id\":\"1\",\"e_type\":\"app_launch\"}";

TEST(EventSender, RoutesAreTriedInOrderUntilOneDelivers) {
  struct Case {
    const char* name;
    std::vector<std::string> good;  // routes that deliver; "" is name resolution
    std::vector<std::string> tried;
    bool delivered;
  };
  const Case cases[] = {
      {"name resolution", Addresses({0}), Addresses({0}), true},
      {"the region's address", Addresses({3}), Addresses({0, 3}), true},
      {"the fifth fallback", Addresses({5}), Addresses({0, 3, 1, 2, 3, 4, 5}), true},
      {"nothing", {}, Addresses({0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SenderRig rig(DeliverOn(c.good));
    EXPECT_EQ(rig.sender.Send(kEvent), c.delivered);
    EXPECT_EQ(rig.poster.routes(), c.tried);
    ASSERT_EQ(rig.reporter.calls.size(), c.tried.size() - (c.delivered ? 1 : 0));
    for (size_t i = 0; i < rig.reporter.calls.size(); ++i) {
      EXPECT_EQ(rig.reporter.calls[i].route, c.tried[i].empty() ? "svc.vaultiq.test" : c.tried[i]);
      EXPECT_EQ(rig.reporter.calls[i].code, 500);
    }
    EXPECT_EQ(rig.sender.last_route_worked(), c.delivered);
    EXPECT_EQ(rig.counters.sends_delivered.load(), c.delivered ? 1 : 0);
    EXPECT_EQ(rig.counters.sends_failed.load(), c.delivered ? 0 : 1);
    for (const testing::PostCall& call : rig.poster.calls())
      EXPECT_EQ(call.url, "https://svc.vaultiq.test/nbmk/x6/ai/pjk.hok");
  }
}

TEST(EventSender, TheRegionPicksTheFirstAddress) {
  struct Case {
    const char* country;
    int address;
  };
  const Case cases[] = {{"US", 1}, {"JP", 2}, {"CN", 8}, {"DE", 3}, {"", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    SenderRig rig(DeliverOn(Addresses({c.address})), c.country);
    EXPECT_TRUE(rig.sender.Send(kEvent));
    EXPECT_EQ(rig.poster.routes(), Addresses({0, c.address}));
    EXPECT_EQ(rig.poster.calls()[1].resolve, "svc.vaultiq.test:443:" + Addresses({c.address})[0]);
  }
}

TEST(EventSender, TheNextEventStartsWithTheRouteThatWorked) {
  SenderRig rig(DeliverOn(Addresses({3})));
  ASSERT_TRUE(rig.sender.Send(kEvent));
  ASSERT_TRUE(rig.sender.Send(kEvent));
  EXPECT_EQ(rig.poster.routes(), Addresses({0, 3, 3}));
  EXPECT_EQ(rig.reporter.calls.size(), 1u);

  // When that route fails, it is reported and the whole order runs again.
  rig.poster.set_answer(DeliverOn(Addresses({0})));
  ASSERT_TRUE(rig.sender.Send(kEvent));
  EXPECT_EQ(rig.poster.routes(), Addresses({0, 3, 3, 3, 0}));
  ASSERT_EQ(rig.reporter.calls.size(), 2u);
  EXPECT_EQ(rig.reporter.calls[1].route, "10.0.0.3");
  EXPECT_EQ(rig.sender.last_route(), "");
  ASSERT_TRUE(rig.sender.Send(kEvent));
  EXPECT_EQ(rig.poster.routes(), Addresses({0, 3, 3, 3, 0, 0}));
}

TEST(EventSender, ASlowDeliveryCountsButIsReported) {
  struct Case {
    const char* name;
    double total;
    bool reported;
  };
  const Case cases[] = {{"just under", 7.99, false}, {"eight seconds", 8.0, true}, {"slower", 19.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SenderRig rig(DeliverOn(Addresses({0}), c.total));
    EXPECT_TRUE(rig.sender.Send(kEvent));
    EXPECT_EQ(rig.poster.routes().size(), 1u);
    ASSERT_EQ(rig.reporter.calls.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(rig.reporter.calls[0].code, 200);
    }
  }
}

TEST(EventSender, AStopEndsTheSendAfterTheRequestInFlight) {
  SenderRig rig(nullptr);
  rig.poster.set_answer([&rig](const std::string&) {
    rig.quit.store(true);
    return PostResult{500, {}};
  });
  EXPECT_FALSE(rig.sender.Send(kEvent));
  EXPECT_EQ(rig.poster.calls().size(), 1u);
  EXPECT_TRUE(rig.reporter.calls.empty());
  EXPECT_FALSE(rig.sender.Send(kEvent));
  EXPECT_EQ(rig.poster.calls().size(), 1u);
  EXPECT_FALSE(rig.sender.Send(u""));
}

TEST(EventSender, TheKeyObjectCarriesThePreviousRequest) {
  SenderRig rig([](const std::string& address) {
    PostResult result{address == "10.0.0.3" ? 200L : 500L, {}};
    result.timings = {0.25, 0.5, 0.75, 1.0, 1.25, 1500};
    return result;
  });
  ASSERT_TRUE(rig.sender.Send(u"{\"e_id\":\"one\",\"key\":{\"mod\":\"x\"}}"));
  std::optional<Json::Value> first = ParseEvent(text::from_utf8(rig.poster.calls()[0].body));
  ASSERT_TRUE(first);
  const Json::Value& key1 = (*first)["key"];
  EXPECT_EQ(key1["mod"].asString(), "x");
  EXPECT_EQ(key1["dns"].asString(), "0.00000");
  EXPECT_EQ(key1["last_ip"].asString(), "");
  EXPECT_EQ(key1["last_eid"].asString(), "");

  // An event without "key" goes out as it is, but its id still counts.
  const std::u16string plain = u"{\"e_id\":\"two\",  \"x\": 1}";
  ASSERT_TRUE(rig.sender.Send(plain));
  EXPECT_EQ(rig.poster.calls().back().body, text::to_utf8(plain));

  ASSERT_TRUE(rig.sender.Send(u"{\"e_id\":\"three\",\"key\":{}}"));
  std::optional<Json::Value> third = ParseEvent(text::from_utf8(rig.poster.calls().back().body));
  ASSERT_TRUE(third);
  const Json::Value& key3 = (*third)["key"];
  EXPECT_EQ(key3["dns"].asString(), "0.25000");
  EXPECT_EQ(key3["connect"].asString(), "0.50000");
  EXPECT_EQ(key3["appconnect"].asString(), "0.75000");
  EXPECT_EQ(key3["start_transfer"].asString(), "1.00000");
  EXPECT_EQ(key3["total_time"].asString(), "1.25000");
  EXPECT_EQ(key3["UploadTime"].asString(), "1.50000");
  EXPECT_EQ(key3["last_ip"].asString(), "10.0.0.3");
  EXPECT_EQ(key3["last_eid"].asString(), "two");
  EXPECT_EQ(rig.poster.calls().back().body.find('\n'), std::string::npos);
}

TEST(EventSender, NonAsciiTextGoesOutAsUtf8) {
  SenderRig rig(DeliverOn(Addresses({0})));
  const std::u16string plain = u"{\"e_id\":\"1\",\"ext\":\"\u00c4rger \u6570\u636e\"}";
  ASSERT_TRUE(rig.sender.Send(plain));
  ASSERT_TRUE(rig.sender.Send(u"{\"e_id\":\"2\",\"key\":{},\"ext\":\"\u00c4rger \u6570\u636e\"}"));
  const auto calls = rig.poster.calls();
  EXPECT_EQ(calls[0].body, "{\"e_id\":\"1\",\"ext\":\"\xc3\x84rger \xe6\x95\xb0\xe6\x8d\xae\"}");
  EXPECT_NE(calls[1].body.find("\"\xc3\x84rger \xe6\x95\xb0\xe6\x8d\xae\""), std::string::npos);
}

// The real request over HTTPS: one server on several loopback addresses,
// each answering its own way.
TEST(EventSenderHttps, RoutesReachTheServiceByNameAndByPinnedAddress) {
  testing::TelemetryTestEnv env;
  net::testing::TestHttpServer server({.addresses = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}, .tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  const std::map<std::string, int> status = {{"127.0.0.1", 500}, {"127.0.0.2", 204}, {"127.0.0.4", 200}};
  server.Handle(kUploadPath, [&status](const net::testing::HttpRequest& request) {
    if (request.local_address == "127.0.0.3")
      return net::testing::HttpResponse{200, "never all of it", {}, net::testing::HttpResponse::Mode::Stall};
    return net::testing::HttpResponse{status.at(request.local_address), "ok"};
  });
  TelemetrySettings settings;
  settings.host_name = "localhost";
  settings.port = server.port();
  settings.fallback_addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.5", "127.0.0.4"};
  std::atomic<bool> quit{false};
  NetBaseClient client(&quit);
  ASSERT_TRUE(client.Init());
  client.set_limits({.timeout_ms = 1000, .connect_timeout_ms = 1000});
  RecordingReporter reporter;
  TelemetryCounters counters;
  EventSender sender(client, reporter, counters, quit, settings, [] { return std::string("US"); });

  ASSERT_TRUE(sender.Send(u"{\"e_id\":\"\u6570\",\"key\":{}}"));
  ASSERT_TRUE(sender.Send(u"{\"e_id\":\"\u6570\",\"key\":{}}"));
  client.Release();

  std::vector<std::string> reached;
  std::vector<std::string> reused;  // where the event that knew a route went
  for (const net::testing::HttpRequest& request : server.requests()) {
    reached.push_back(request.local_address);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Host"), "localhost:" + std::to_string(server.port()));
    std::optional<Json::Value> body = ParseEvent(text::from_utf8(request.body));
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["e_id"].asString(), "\xe6\x95\xb0");
    const Json::Value& key = (*body)["key"];
    if (key["last_ip"].asString().empty())
      continue;
    reused.push_back(request.local_address);
    EXPECT_EQ(key["last_ip"].asString(), "127.0.0.4");
    EXPECT_GT(std::stod(key["total_time"].asString()), 0.0);
    EXPECT_GT(std::stod(key["appconnect"].asString()), 0.0);
  }
  EXPECT_EQ(reused, (std::vector<std::string>{"127.0.0.4"}));
  // Requests are recorded as they arrive; the stalled one may land late.
  std::sort(reached.begin(), reached.end());
  EXPECT_EQ(reached,
            (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.4"}));
  std::vector<std::pair<std::string, long>> reports;
  for (const testing::ReportCall& call : reporter.calls)
    reports.emplace_back(call.route, call.code);
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, long>>{{"localhost", 500},
                                                                {"127.0.0.2", 204},
                                                                {"127.0.0.2", 204},
                                                                {"127.0.0.3", CURLE_OPERATION_TIMEDOUT},
                                                                {"127.0.0.5", CURLE_COULDNT_CONNECT}}));
  EXPECT_EQ(sender.last_route(), "127.0.0.4");
}

TEST(EventSenderHttps, WithoutTheNetworkLibraryEveryAttemptFailsAndIsReported) {
  NetBaseClient client;  // never initialised
  RecordingReporter reporter;
  TelemetryCounters counters;
  std::atomic<bool> quit{false};
  TelemetrySettings settings = ScriptedService();
  settings.fallback_addresses.resize(2);
  EventSender sender(client, reporter, counters, quit, settings, [] { return std::string(); });
  EXPECT_FALSE(sender.Send(kEvent));
  ASSERT_EQ(reporter.calls.size(), 3u);  // name resolution, then fallbacks 1 and 2 (no third: no region entry)
  for (const testing::ReportCall& call : reporter.calls)
    EXPECT_EQ(call.code, CURLE_FAILED_INIT);
}

}  // namespace
}  // namespace vq::telemetry
