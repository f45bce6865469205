#include "pagehost/chrome_app.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pagehost/host_folders.h"
#include "pagehost/pagehost_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using pagehost::testing::RecordingProcessHandler;

class ChromeAppTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetHostFoldersForTesting(); }

  vq::platform::ScopedTempFolder temp_;
  int64_t now_ = 1'700'000'000;
  RecordingProcessHandler owner_;
  CChromeApp app_{&owner_, {vq::platform::SettingsStore(temp_ / "settings"), [this] { return now_; }}};
};

TEST_F(ChromeAppTest, TheDailyCheckAnswersOncePerDay) {
  vq::platform::SettingsStore store(temp_ / "settings");
  const char16_t* key = u"Software\\Zel\\Zelbrz6\\brzcore";
  struct Step {
    const char* name;
    int64_t advance;
    bool answer;
  };
  const Step steps[] = {
      {"first time", 0, true},         {"same moment", 0, false},
      {"86399 s later", 86399, false}, {"86400 s after the last yes", 1, true},
      {"right after", 10, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    now_ += s.advance;
    EXPECT_EQ(app_.QueryFeature(kFeatureDailyCheck), s.answer);
  }
  std::u16string stored;
  ASSERT_EQ(store.get_string(key, u"doctorClean", &stored), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(stored, u"1700086400");

  ASSERT_EQ(store.set_string(key, u"doctorClean", u"garbage"), vq::platform::SettingsStatus::Ok);
  EXPECT_TRUE(app_.QueryFeature(kFeatureDailyCheck)) << "an unreadable time counts as never";
}

TEST_F(ChromeAppTest, FeaturesFoldersAndWindowMessages) {
  EXPECT_FALSE(app_.QueryFeature(kFeatureDisableGpu));
  app_.SetDisableGpu(true);
  app_.SetAllowLocalFileAccess(true);
  EXPECT_TRUE(app_.QueryFeature(kFeatureDisableGpu));
  EXPECT_TRUE(app_.QueryFeature(kFeatureLocalFileAccess));
  EXPECT_FALSE(app_.QueryFeature(3));
  EXPECT_STREQ(app_.GetNarrowSetting(), "");

  app_.SetCachePath(vq::text::from_utf8(temp_.path()));
  EXPECT_EQ(std::u16string(app_.GetCachePath()), vq::text::from_utf8(temp_.path()));
  app_.SetCachePath(vq::text::from_utf8(temp_ / "missing"));
  EXPECT_EQ(std::u16string(app_.GetCachePath()), ProductCacheFolder(u"", false)) << "a missing folder falls back";

  struct Case {
    uint32_t message;
    int64_t result;
    const char* call;
  };
  const Case cases[] = {{256, 11, "key 9 256"}, {257, 11, "key 9 257"},  {260, 11, "key 9 260"},
                        {261, 11, "key 9 261"}, {563, 12, "drop 9 563"}, {15, -241, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    owner_.calls.clear();
    EXPECT_EQ(app_.FilterWindowMessage(9, c.message, 0, 0), c.result);
    EXPECT_EQ(owner_.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }

  owner_.calls.clear();
  EXPECT_FALSE(app_.IsReady());
  EXPECT_EQ(app_.OnContextReady(nullptr), 7) << "the owner's answer";
  EXPECT_TRUE(app_.IsReady());
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"context-ready"}));
}

TEST_F(ChromeAppTest, CookieResultsAndTheLocalWebPathReachTheirReaders) {
  const std::string cookies = "cookie[0]: a=\xE4\xB8\xAD\n";
  CookieResultRecord record{};
  record.cookie_length = static_cast<uint32_t>(cookies.size());
  std::memset(record.address, 'x', sizeof(record.address));  // a full field has no terminator
  record.cookie = cookies.data();
  app_.OnEngineEvent(kEngineGetCookieResult, &record);
  std::strcpy(record.address, "https://a.test/");
  app_.OnEngineEvent(kEngineGetCookieExResult, &record);
  app_.OnEngineEvent(kEngineGetCookieExResult, nullptr);
  app_.OnEngineEvent(77, &record);
  ASSERT_EQ(owner_.cookie_results.size(), 1u);
  EXPECT_EQ(owner_.cookie_results[0].first, std::u16string(2048, u'x'));
  EXPECT_EQ(owner_.cookie_results[0].second, u"cookie[0]: a=\u4E2D\n");
  ASSERT_EQ(owner_.cookie_ex_results.size(), 1u);
  EXPECT_EQ(owner_.cookie_ex_results[0].first, u"https://a.test/");

  char16_t path[kLocalWebPathUnits];
  std::fill(std::begin(path), std::end(path), u'?');
  app_.OnEngineEvent(kEngineLocalWebPath, path);
  EXPECT_EQ(path[0], u'\0') << "no local web path yet";
  SetLocalWebResourcePath(u"/srv/web");
  app_.OnEngineEvent(kEngineLocalWebPath, path);
  EXPECT_EQ(std::u16string(path), u"/srv/web");
}

}  // namespace
