#include "platform/locale/oem_code_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/settings/settings_store.h"

namespace vq::platform {
namespace {

TEST(OemCodePage, LocalesGetTheirSystemsCodePage) {
  struct Case {
    const char* locale;
    const char* code_page;
  } cases[] = {
      {"en_US.UTF-8", "CP437"},
      {"en_GB.UTF-8", "CP850"},
      {"en_IN", "CP437"},
      {"de_DE.UTF-8", "CP850"},
      {"fr_CA", "CP850"},
      {"pt_BR.UTF-8", "CP850"},
      {"ru_RU.UTF-8", "CP866"},
      {"uk_UA.KOI8-U", "CP866"},
      {"zh_CN.GB18030", "CP936"},
      {"zh_TW.UTF-8", "CP950"},
      {"ja_JP.eucJP", "CP932"},
      {"ko_KR.UTF-8", "CP949"},
      {"pl_PL.UTF-8", "CP852"},
      {"el_GR.UTF-8", "CP737"},
      {"tr_TR.UTF-8", "CP857"},
      {"he_IL.UTF-8", "CP862"},
      {"sr_RS", "CP855"},
      {"sr_RS@latin", "CP852"},
      {"de_DE@euro", "CP850"},
      {"C", "CP437"},
      {"POSIX", "CP437"},
      {"C.UTF-8", "CP437"},
      {"", "CP437"},
      {"xx_YY", "CP437"},
      {"hi_IN.UTF-8", "CP437"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(oem_code_page_for_locale(c.locale), c.code_page);
  }
}

TEST(OemCodePage, NamesAndNumbers) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"850", "CP850"}, {"CP866", "CP866"}, {"GBK", "GBK"}, {"NO-SUCH-CODEPAGE", ""}, {"", ""}, {"99999", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(code_page_name(c.text), c.name);
  }
}

TEST(OemCodePage, EnvironmentThenSettingThenLocale) {
  ScopedTempFolder config;
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", config.path().c_str());
  env.set("LC_ALL", nullptr);
  env.set("LC_CTYPE", "ru_RU.UTF-8");
  env.set("LANG", "de_DE.UTF-8");
  env.set("VQ_CODEPAGE", nullptr);
  EXPECT_EQ(system_oem_code_page(), "CP866");  // LC_CTYPE before LANG

  SettingsStore user = SettingsStore::current_user();
  ASSERT_EQ(user.set_dword(u"Software\\Corvix\\Vaultiq\\Config", u"oemCodePage", 850), SettingsStatus::Ok);
  EXPECT_EQ(system_oem_code_page(), "CP850");
  ASSERT_EQ(user.set_string(u"Software\\Corvix\\Vaultiq\\Config", u"oemCodePage", u"CP936"), SettingsStatus::Ok);
  EXPECT_EQ(system_oem_code_page(), "CP936");

  env.set("VQ_CODEPAGE", "437");
  EXPECT_EQ(system_oem_code_page(), "CP437");
  // An unknown name is passed over, here and in the setting.
  env.set("VQ_CODEPAGE", "NO-SUCH-CODEPAGE");
  ASSERT_EQ(user.set_string(u"Software\\Corvix\\Vaultiq\\Config", u"oemCodePage", u"bogus"), SettingsStatus::Ok);
  EXPECT_EQ(system_oem_code_page(), "CP866");
}

}  // namespace
}  // namespace vq::platform
