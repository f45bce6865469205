#include "common/app_settings.h"

#include <gtest/gtest.h>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;

class AppSettingsTest : public ::testing::Test {
 protected:
  ScopedTempFolder temp_;
  SettingsStore store_{temp_ / "hive"};
  AppSettings settings_{&store_};
};

TEST_F(AppSettingsTest, LanguageValues) {
  struct Case {
    const char* name;
    int stored;  // -1: no value
    int language;
  };
  const Case cases[] = {{"missing", -1, 0}, {"english", 0, 0},   {"chinese", 1, 1},
                        {"russian", 2, 2},  {"unknown 3", 3, 0}, {"unknown 5", 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)store_.delete_value(kConfigKey, u"lang");
    if (c.stored >= 0) {
      ASSERT_TRUE(settings_.WriteLanguageSetting(c.stored));
    }
    EXPECT_EQ(settings_.ReadLanguageSetting(), c.language);
  }
  EXPECT_EQ(store_.set_string(kConfigKey, u"lang", u"2"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(settings_.ReadLanguageSetting(), 0);  // a string is not a language
}

TEST_F(AppSettingsTest, ClickedIsWrittenOncePerProcess) {
  settings_.LoadClickedFlag();
  EXPECT_FALSE(settings_.IsClicked());
  settings_.SetClickedFlag();
  EXPECT_TRUE(settings_.IsClicked());
  uint32_t value = 0;
  ASSERT_TRUE(ReadRegistryDword(kConfigKey, u"clicked", value, &store_));
  EXPECT_EQ(value, 1u);
  (void)store_.delete_value(kConfigKey, u"clicked");
  settings_.SetClickedFlag();  // already set: no second write
  EXPECT_FALSE(ReadRegistryDword(kConfigKey, u"clicked", value, &store_));

  AppSettings next_process(&store_);
  EXPECT_EQ(store_.set_dword(kConfigKey, u"clicked", 1), vq::platform::SettingsStatus::Ok);
  next_process.LoadClickedFlag();
  EXPECT_TRUE(next_process.IsClicked());
}

TEST_F(AppSettingsTest, ChannelOfMoreThan511CharactersIsNotReadAndIsRetried) {
  EXPECT_EQ(store_.set_string(kConfigKey, u"appChannel", std::u16string(600, u'c')), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(settings_.GetAppChannel(), u"");
  EXPECT_EQ(store_.set_string(kConfigKey, u"appChannel", std::u16string(511, u'c')), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(settings_.GetAppChannel(), std::u16string(511, u'c'));
  EXPECT_EQ(store_.set_string(kConfigKey, u"appChannel", u"other"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(settings_.GetAppChannel(), std::u16string(511, u'c'));  // cached
}

TEST_F(AppSettingsTest, RegistryFunctionsRefuseNullRootsAndEmptyKeys) {
  uint32_t value = 77;
  std::u16string text = u"kept";
  EXPECT_FALSE(WriteRegistryDword(kConfigKey, u"x", 1, nullptr));
  EXPECT_FALSE(WriteRegistryDword(u"", u"x", 1, &store_));
  EXPECT_FALSE(ReadRegistryDword(kConfigKey, u"x", value, nullptr));
  EXPECT_FALSE(ReadRegistryDword(kConfigKey, u"x", value, &store_));
  EXPECT_FALSE(ReadRegistryString(u"", u"x", text, &store_));
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(text, u"kept");
  ASSERT_TRUE(WriteRegistryDword(kConfigKey, u"ssd_trim_warning", 1, &store_));
  EXPECT_TRUE(ReadRegistryDword(kConfigKey, u"ssd_trim_warning", value, &store_));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(ReadRegistryString(kConfigKey, u"ssd_trim_warning", text, &store_));
}

}  // namespace
