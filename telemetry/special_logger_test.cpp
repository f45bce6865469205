#include "telemetry/special_logger.h"

#include <gtest/gtest.h>

#include "platform/clock/scoped_manual_clock.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/thread/event.h"
#include "telemetry/event_json.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

using std::chrono::seconds;
using testing::DeliverOn;
using testing::RecordingSubmitter;
using testing::ScriptedPoster;

constexpr int64_t kNoon = 1709812800;  // 2024-03-07 12:00 UTC

class SpecialLoggerTest : public ::testing::Test {
 protected:
  SpecialLogger::Hooks Hooks(Poster* poster) {
    SpecialLogger::Hooks hooks;
    hooks.poster = poster;
    hooks.submitter = &submitter_;
    hooks.wall_seconds = [this] { return wall_.load(); };
    hooks.country = [] { return std::string("DE"); };
    hooks.after_round_for_testing = [this] { round_done_.set(); };
    return hooks;
  }
  // Waits for the upload thread to finish a round.
  bool WaitForRound() {
    const bool done = round_done_.wait_for(seconds(20));
    round_done_.reset();
    return done;
  }

  testing::TelemetryTestEnv env_;
  // The process clock stands at boot, so no daily cache pass comes between.
  platform::ScopedManualClock clock_{platform::Nanos{0}};
  RecordingSubmitter submitter_;
  std::atomic<int64_t> wall_{kNoon};
  platform::ManualResetEvent round_done_;
  ScriptedPoster poster_{DeliverOn({""})};
};

TEST_F(SpecialLoggerTest, StartsAndStopsAreCounted) {
  SpecialLogger logger(Hooks(&poster_));
  logger.Stop();  // without a start: nothing
  EXPECT_FALSE(logger.started());
  EXPECT_EQ(logger.Print(u"{}"), 0);
  EXPECT_EQ(logger.Start(), 1);
  EXPECT_EQ(logger.Start(), 1);
  logger.Stop();
  EXPECT_TRUE(logger.started());
  EXPECT_EQ(logger.Print(nullptr), 0);
  EXPECT_EQ(logger.Print(u"{\"e_id\":\"1\"}"), 1);
  ASSERT_TRUE(WaitForRound());
  logger.Stop();
  EXPECT_FALSE(logger.started());
  EXPECT_EQ(logger.Print(u"{}"), 0);
  ASSERT_EQ(poster_.calls().size(), 1u);
  EXPECT_EQ(poster_.calls()[0].body, "{\"e_id\":\"1\"}");

  // A later start runs again, and the route that worked is still known.
  EXPECT_EQ(logger.Start(), 1);
  EXPECT_EQ(logger.Print(u"{\"e_id\":\"2\"}"), 1);
  ASSERT_TRUE(WaitForRound());
  logger.Stop();
  EXPECT_EQ(poster_.routes(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(logger.counters().sends_delivered.load(), 2);
}

TEST_F(SpecialLoggerTest, FailedAttemptsAreReportedWithTheQueueLength) {
  ScriptedPoster failing(DeliverOn({}));
  (void)env_.machine().set_string(kTelemetrySettingsKey, u"fallbackAddresses", u"127.0.0.9");
  SpecialLogger logger(Hooks(&failing));
  ASSERT_EQ(logger.Start(), 1);
  ASSERT_EQ(logger.Print(u"{\"e_id\":\"E\",\"e_type\":\"client_login\"}"), 1);
  ASSERT_TRUE(WaitForRound());
  logger.Stop();
  const auto reports = submitter_.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(testing::FieldValue(reports[0], u"e"), u"client_login");
  EXPECT_EQ(testing::FieldValue(reports[0], u"d"), u"500");
  EXPECT_EQ(testing::FieldValue(reports[1], u"ba"), u"127.0.0.9");
  EXPECT_EQ(testing::FieldValue(reports[1], u"dbro"), u"||1|0|0|0|0");
  EXPECT_EQ(logger.counters().reports_accepted.load(), 2);
  EXPECT_EQ(logger.counters().sends_failed.load(), 1);
  // Undelivered: stored for a later day.
  EXPECT_EQ(env_.machine().value_names(kLocalCacheKey), (std::vector<std::u16string>{u"2024-03-07"}));
}

// The real network: a stop while the service stalls ends the request at
// once, and every event not delivered reaches the cache.
TEST_F(SpecialLoggerTest, AStopAbortsAStalledRequestAndCachesEveryUnsentEvent) {
  net::testing::TestHttpServer server({.addresses = {"127.0.0.1"}, .tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle(kUploadPath,
                net::testing::HttpResponse{200, "never all of it", {}, net::testing::HttpResponse::Mode::Stall});
  env_.SetService(server.port(), "");
  SpecialLogger logger(Hooks(nullptr));
  ASSERT_EQ(logger.Start(), 1);
  ASSERT_EQ(logger.Print(u"{\"e_id\":\"1\"}"), 1);
  ASSERT_TRUE(server.WaitForStalls(1, seconds(20)));
  ASSERT_EQ(logger.Print(u"{\"e_id\":\"2\"}"), 1);
  ASSERT_EQ(logger.Print(u"{\"e_id\":\"3\"}"), 1);
  logger.Stop();
  EXPECT_EQ(server.requests().size(), 1u);
  platform::SettingsStore store = env_.machine();
  std::vector<std::u16string> cached;
  for (const std::u16string& name : store.value_names(kLocalCacheKey)) {
    std::u16string text;
    (void)store.get_string(kLocalCacheKey, name, &text);
    cached.push_back(text);
  }
  EXPECT_EQ(cached, (std::vector<std::u16string>{u"{\"e_id\":\"1\"}", u"{\"e_id\":\"2\"}", u"{\"e_id\":\"3\"}"}));
  EXPECT_EQ(logger.queued(), 0u);
}

// Over HTTPS: a failed event is cached and delivered by its retry, and the
// next day the cache pass sends what an earlier day left.
TEST_F(SpecialLoggerTest, RetriesAndTheNextDaysCachePassDeliverOverHttps) {
  net::testing::TestHttpServer server({.addresses = {"127.0.0.1"}, .tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  std::atomic<int> status{500};
  server.Handle(kUploadPath, [&status](const net::testing::HttpRequest&) {
    return net::testing::HttpResponse{status.load(), "answer"};
  });
  env_.SetService(server.port(), "");
  platform::SettingsStore machine = env_.machine();
  EXPECT_EQ(machine.set_string(kLocalCacheKey, u"2024-03-06", u"{\"e_id\":\"e0\"}"), vq::platform::SettingsStatus::Ok);
  auto ids = [&server] {
    std::vector<std::string> out;
    for (const net::testing::HttpRequest& request : server.requests()) {
      std::optional<Json::Value> json = ParseEvent(text::from_utf8(request.body));
      out.push_back(json ? (*json)["e_id"].asString() : "?");
    }
    return out;
  };
  SpecialLogger logger(Hooks(nullptr));
  ASSERT_EQ(logger.Start(), 1);

  ASSERT_EQ(logger.Print(u"{\"e_id\":\"e1\"}"), 1);
  ASSERT_TRUE(WaitForRound());
  EXPECT_EQ(ids(), (std::vector<std::string>{"e1"}));
  EXPECT_EQ(machine.value_names(kLocalCacheKey), (std::vector<std::u16string>{u"2024-03-06", u"2024-03-07"}));

  status = 200;
  clock_.advance(std::chrono::minutes(5) + std::chrono::milliseconds(1));
  ASSERT_EQ(logger.Print(u"{\"e_id\":\"e2\"}"), 1);
  ASSERT_TRUE(WaitForRound());
  EXPECT_EQ(ids(), (std::vector<std::string>{"e1", "e2", "e1"}));
  EXPECT_EQ(machine.value_names(kLocalCacheKey), (std::vector<std::u16string>{u"2024-03-06"}));

  // Half an hour after boot, on the next day.
  wall_ = kNoon + 86400;
  clock_.advance(std::chrono::minutes(26));
  ASSERT_EQ(logger.Print(u"{\"e_id\":\"e3\"}"), 1);
  ASSERT_TRUE(WaitForRound());
  logger.Stop();
  EXPECT_EQ(ids(), (std::vector<std::string>{"e1", "e2", "e1", "e3", "e0"}));
  std::optional<Json::Value> resent = ParseEvent(text::from_utf8(server.requests().back().body));
  ASSERT_TRUE(resent);
  EXPECT_EQ((*resent)["local_time_span"].asUInt(), 2u);
  EXPECT_TRUE(machine.value_names(kLocalCacheKey).empty());
}

}  // namespace
}  // namespace vq::telemetry
