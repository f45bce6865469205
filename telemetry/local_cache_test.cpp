#include "telemetry/local_cache.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/text/utf.h"
#include "telemetry/event_json.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

using platform::SettingsStore;
using platform::SettingValue;

// 2024-03-07 12:00:00 UTC (the tests' time zone).
constexpr int64_t kNoon = 1709812800;
constexpr int64_t kDay = 86400;

class LocalCacheTest : public ::testing::Test {
 protected:
  std::map<std::u16string, std::u16string> Values() const {
    std::map<std::u16string, std::u16string> values;
    SettingsStore store = env_.machine();
    for (const std::u16string& name : store.value_names(kLocalCacheKey)) {
      std::u16string text;
      (void)store.get_string(kLocalCacheKey, name, &text);
      values[name] = text;
    }
    return values;
  }

  testing::TelemetryTestEnv env_;
  LocalCache cache_{env_.machine()};
};

TEST_F(LocalCacheTest, EveryUndeliveredEventOfADayIsKept) {
  EXPECT_EQ(cache_.Save(u"{\"e_id\":\"1\"}", kNoon), u"2024-03-07");
  EXPECT_EQ(cache_.Save(u"{\"e_id\":\"2\"}", kNoon + 60), u"2024-03-07#2");
  EXPECT_EQ(cache_.Save(u"{\"e_id\":\"3\"}", kNoon + kDay), u"2024-03-08");
  EXPECT_EQ(cache_.Save(u"", kNoon), u"");
  const auto values = Values();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values.at(u"2024-03-07"), u"{\"e_id\":\"1\"}");
  EXPECT_EQ(values.at(u"2024-03-07#2"), u"{\"e_id\":\"2\"}");
  cache_.Delete(u"2024-03-07");
  EXPECT_EQ(cache_.Save(u"{\"e_id\":\"4\"}", kNoon), u"2024-03-07");
}

TEST_F(LocalCacheTest, TheCacheStopsAtItsBound) {
  for (size_t i = 0; i < LocalCache::kMaxEvents; ++i)
    ASSERT_FALSE(cache_.Save(u"{}", kNoon + static_cast<int64_t>(i / 10) * kDay).empty()) << i;
  EXPECT_EQ(cache_.Save(u"{\"e_id\":\"late\"}", kNoon + 20 * kDay), u"");
  EXPECT_EQ(Values().size(), LocalCache::kMaxEvents);
}

TEST_F(LocalCacheTest, APassSendsYoungEventsWithTheirAgeAndDropsTheRest) {
  struct Case {
    const char* name;
    std::u16string value_name;
    SettingValue value;
    bool delivered;           // what the service answers
    std::optional<int> span;  // "local_time_span" sent; none: sent unchanged
    bool sent;
    bool kept;
  };
  auto text = [](std::u16string t) { return SettingValue{platform::SettingType::String, 0, std::move(t), {}}; };
  const Case cases[] = {
      {"three days old, delivered", u"2024-03-04", text(u"{\"e_id\":\"a\"}"), true, 3, true, false},
      {"three days old, not delivered", u"2024-03-04", text(u"{\"e_id\":\"a\"}"), false, 3, true, true},
      {"a later one of a day", u"2024-03-06#2", text(u"{\"e_id\":\"b\"}"), true, 1, true, false},
      {"stored today", u"2024-03-07", text(u"{}"), true, 0, true, false},
      {"from tomorrow", u"2024-03-08", text(u"{}"), true, 0, true, false},
      {"twenty-nine and a half days old", u"2024-02-07", text(u"{}"), true, 29, true, false},
      {"thirty-one and a half days old", u"2024-02-05", text(u"{}"), true, std::nullopt, false, false},
      {"not JSON", u"2024-03-05", text(u"not json"), true, std::nullopt, true, false},
      {"a name that is no date", u"notes", text(u"{}"), true, std::nullopt, false, false},
      {"an impossible date", u"2024-02-30", text(u"{}"), true, std::nullopt, false, false},
      {"month thirteen", u"2024-13-01", text(u"{}"), true, std::nullopt, false, false},
      {"before 1970", u"1969-12-31", text(u"{}"), true, std::nullopt, false, false},
      {"a number", u"2024-03-06", SettingValue{platform::SettingType::Dword, 7, {}, {}}, true, std::nullopt, false,
       false},
      {"empty text", u"2024-03-06", text(u""), true, std::nullopt, false, false},
  };
  SettingsStore store = env_.machine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)store.delete_key(kLocalCacheKey);
    ASSERT_EQ(store.set(kLocalCacheKey, c.value_name, c.value), platform::SettingsStatus::Ok);
    std::vector<std::u16string> sent;
    cache_.Resend(kNoon, [&](std::u16string_view event) {
      sent.emplace_back(event);
      return c.delivered;
    });
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent && c.span) {
      std::optional<Json::Value> json = ParseEvent(sent[0]);
      ASSERT_TRUE(json);
      EXPECT_EQ((*json)["local_time_span"].asUInt64(), static_cast<uint64_t>(*c.span));
    } else if (c.sent) {
      EXPECT_EQ(sent[0], c.value.text);
    }
    EXPECT_EQ(Values().count(c.value_name), c.kept ? 1u : 0u);
  }
}

TEST_F(LocalCacheTest, AMalformedValueNeitherEndsThePassNorSkipsItsNeighbour) {
  SettingsStore store = env_.machine();
  EXPECT_EQ(store.set_string(kLocalCacheKey, u"2024-03-01", u"{\"e_id\":\"first\"}"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store.set_string(kLocalCacheKey, u"2024-02-31", u"{\"e_id\":\"impossible\"}"),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store.set_string(kLocalCacheKey, u"2024-03-02", u"{\"e_id\":\"after\"}"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store.set_string(kLocalCacheKey, u"2024-03-03", u"{\"e_id\":\"last\"}"), vq::platform::SettingsStatus::Ok);
  std::vector<std::u16string> ids;
  cache_.Resend(kNoon, [&](std::u16string_view event) {
    ids.push_back(text::from_utf8((*ParseEvent(event))["e_id"].asString()));
    return true;
  });
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"first", u"after", u"last"}));
  EXPECT_TRUE(Values().empty());
}

}  // namespace
}  // namespace vq::telemetry
