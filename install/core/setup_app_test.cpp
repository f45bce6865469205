#include "install/core/setup_app.h"

#include <gtest/gtest.h>

#include "common/app_settings.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;

class SetupAppTest : public ::testing::Test {
 protected:
  CSetupApp App(const std::string& program, std::vector<std::u16string> options = {},
                const char16_t* locale = u"en-US") {
    CSetupApp app(program, std::u16string(locale), &settings_);
    options.insert(options.begin(), vq::text::from_utf8(program));
    app.ParseArguments(options);
    return app;
  }
  uint32_t StoredLanguage() const {
    uint32_t language = 99;
    (void)store_.get_dword(kConfigKey, u"lang", &language);
    return language;
  }

  ScopedTempFolder temp_;
  SettingsStore store_{temp_.path()};
  AppSettings settings_{&store_};
};

TEST_F(SetupAppTest, OptionsCountWhenPresentWhateverTheirValue) {
  EXPECT_TRUE(App("/d/Setup", {u"--silent"}).isSilent());
  EXPECT_TRUE(App("/d/Setup", {u"--silent=0"}).isSilent());
  EXPECT_FALSE(App("/d/Setup", {u"--show"}).isSilent());
  EXPECT_TRUE(App("/d/Setup", {u"--silent", u"--show"}).isShow());
  EXPECT_FALSE(App("/d/Setup", {u"--unknown", u"silent"}).isSilent());
  const CSetupApp app = App("/d/Setup", {u"--from=abc", u"--param-base64=LS1h"});
  EXPECT_TRUE(HasOptionValue(app.options(), u"from", u"ABC"));
  EXPECT_TRUE(HasOptionValue(app.options(), u"from", u""));
  EXPECT_FALSE(HasOptionValue(app.options(), u"from", u"abd"));
  EXPECT_FALSE(HasOptionValue(app.options(), u"silent", u""));
}

TEST_F(SetupAppTest, LanguageFromOptionFileNameOrLocale) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::u16string> options;
    const char16_t* locale;
    int language;
  };
  const Case cases[] = {
      {"option ch", "/d/Setup", {u"--language=ch"}, u"en-US", 1},
      {"option ru", "/d/Setup", {u"--language=ru"}, u"en-US", 2},
      {"option EN is English", "/d/Setup", {u"--language=EN"}, u"ru-RU", 0},
      {"option CH is English too: the comparison is exact", "/d/Setup", {u"--language=CH"}, u"zh-CN", 0},
      {"the option beats the file name", "/d/Setup_LanRu_x", {u"--language=ch"}, u"en-US", 1},
      {"file name LanRu", "/d/Setup_LanRu_site42", {}, u"en-US", 2},
      {"file name LanCh with an extension", "/d/Setup_LanCh_site.bin", {}, u"en-US", 1},
      {"one underscore has no language part", "/d/Setup_LanCh", {}, u"ru-RU", 2},
      {"no underscore: the locale", "/d/Setup", {}, u"ru-RU", 2},
      {"a German locale installs in English", "/d/Setup", {}, u"de-DE", 0},
      {"zh-TW installs in Chinese", "/d/Setup", {}, u"zh-TW", 1},
      {"the locale's language ignores case", "/d/Setup", {}, u"ZH-cn", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSetupApp app = App(c.program, c.options, c.locale);
    EXPECT_EQ(app.getInsLanguageType(nullptr), c.language);
    EXPECT_EQ(StoredLanguage(), static_cast<uint32_t>(c.language)) << "stored whatever it came from";
  }
}

TEST_F(SetupAppTest, ChannelFromOptionOrFileName) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::u16string> options;
    const char16_t* channel;
  };
  const Case cases[] = {
      {"the file name's last part", "/d/Setup_LanRu_site42", {}, u"site42"},
      {"without the extension", "/d/Setup_LanRu_site42.run", {}, u"site42"},
      {"one underscore", "/d/Setup_LanCh.bin", {}, u"LanCh"},
      {"no underscore", "/d/Setup.bin", {}, u""},
      {"the option wins", "/d/Setup_LanCh_site42", {u"--from=abc"}, u"abc"},
      {"an empty option does not", "/d/Setup_LanCh_site42", {u"--from"}, u"site42"},
      {"folders do not count", "/d/some_folder/Setup", {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(App(c.program, c.options).GetInstallChannel(), c.channel);
  }
  EXPECT_EQ(CSetupApp::LanPartFromSetupName(u"C:\\x\\Setup_LanEn_a.exe"), u"LanEn");
  EXPECT_EQ(CSetupApp::LanPartFromSetupName(u"Setup__a"), u"");
}

TEST_F(SetupAppTest, LocaleNameFromTheEnvironment) {
  struct Case {
    const char* name;
    const char* lc_all;
    const char* lang;
    const char16_t* locale;
  };
  const Case cases[] = {
      {"LANG with an encoding", nullptr, "zh_TW.UTF-8", u"zh-TW"},
      {"LC_ALL first", "ru_RU.UTF-8", "de_DE.UTF-8", u"ru-RU"},
      {"a modifier", nullptr, "de_DE@euro", u"de-DE"},
      {"C", nullptr, "C.UTF-8", u"en-US"},
      {"unset", nullptr, nullptr, u"en-US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.lc_all ? setenv("LC_ALL", c.lc_all, 1) : unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
    EXPECT_EQ(UiLocaleName(), c.locale);
  }
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

}  // namespace
