#include "makerbase/hardening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "makerbase/win32_codes.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::ScopedEnv;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;
using vq::text::from_utf8;

// Both settings hives in a temporary folder, with a few string values.
class HardeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_CONFIG_HOME", (temp_ / "config").c_str());
    env_.set("VQ_MACHINE_SETTINGS_DIR", (temp_ / "machine").c_str());
    env_.set("VQ_HARDENING_TEST", "/from/env");
    env_.set("VQ_HARDENING_UNSET", nullptr);
    (void)SettingsStore::local_machine().set_string(u"SOFTWARE\\Maker\\Suite", u"Dir", u"/opt/maker\\suite");
    (void)SettingsStore::local_machine().set_dword(u"SOFTWARE\\Maker\\Suite", u"Number", 5);
    (void)SettingsStore::current_user().set_string(u"Software\\Maker", u"", u"/home/user/maker");
  }

  std::u16string Folder(const std::string& relative) { return from_utf8(temp_ / relative); }
  void WriteIni(const std::string& folder, const std::string& text) {
    std::filesystem::create_directories(temp_ / folder);
    std::ofstream(temp_ / folder + "/SZel.ini") << text;
  }

  ScopedTempFolder temp_;
  ScopedEnv env_;
};

TEST_F(HardeningTest, EntriesResolve) {
  struct Case {
    const char* name;
    std::u16string entry;
    bool directory;
    uint32_t error;
    std::u16string path;  // relative to /base unless absolute
  };
  const Case cases[] = {
      {"relative folder", u"libs", true, 0, u"/base/libs/"},
      {"absolute file", u"/opt/x/lib.so", false, 0, u"/opt/x/lib.so"},
      {"backslashes and dots", u"..\\up\\.\\x\\\\y", true, 0, u"/up/x/y/"},
      {"never above the root", u"/../../etc", true, 0, u"/etc/"},
      {"environment variable", u"%VQ_HARDENING_TEST%/lib", true, 0, u"/from/env/lib/"},
      {"unknown variable stays", u"%VQ_HARDENING_UNSET%/lib", true, 0, u"/base/%VQ_HARDENING_UNSET%/lib/"},
      {"machine macro", u"<REGISTRY:HKLM\\SOFTWARE\\Maker\\Suite@Dir>\\lib.so", false, 0, u"/opt/maker/suite/lib.so"},
      {"long root, any case", u"<registry:hkey_local_machine\\SOFTWARE\\Maker\\Suite@dir>", true, 0,
       u"/opt/maker/suite/"},
      {"user macro, default value", u"<REGISTRY:HKCU\\Software\\Maker>/x", true, 0, u"/home/user/maker/x/"},
      {"missing value", u"<REGISTRY:HKLM\\SOFTWARE\\Maker\\Suite@Nope>", true, maker_error::ERROR_FUNCTION_FAILED, u""},
      {"value of another type", u"<REGISTRY:HKLM\\SOFTWARE\\Maker\\Suite@Number>", true,
       maker_error::ERROR_FUNCTION_FAILED, u""},
      {"no store for the classes root", u"<REGISTRY:HKCR\\x@y>", true, maker_error::ERROR_FUNCTION_FAILED, u""},
      {"a root that only Unicode folds to one", u"<REGISTRY:H\u212AEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Suite@Dir>", true,
       maker_error::ERROR_FUNCTION_FAILED, u""},
      {"a macro that only Unicode folds to one", u"<REGI\u017FTRY:HKLM\\SOFTWARE\\Maker\\Suite@Dir>", true,
       maker_error::ERROR_FUNCTION_FAILED, u""},
      {"root glued to a word", u"<REGISTRY:HKLMX\\SOFTWARE\\Maker\\Suite@Dir>", true,
       maker_error::ERROR_FUNCTION_FAILED, u""},
      {"no value at a hive's root", u"<REGISTRY:HKCU@Dir>", true, maker_error::ERROR_FUNCTION_FAILED, u""},
      {"other macro", u"<OTHER:x>", true, maker_error::ERROR_FUNCTION_FAILED, u""},
      {"unclosed macro", u"<REGISTRY:HKLM\\SOFTWARE\\Maker\\Suite@Dir", true, maker_error::ERROR_FUNCTION_FAILED, u""},
      {"too long", std::u16string(520, u'a'), true, maker_error::ERROR_FUNCTION_FAILED, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string out = u"untouched";
    EXPECT_EQ(ResolveHardeningEntry(c.entry, u"/base", c.directory, &out), c.error);
    EXPECT_EQ(out, c.error ? u"untouched" : c.path);
  }
}

TEST_F(HardeningTest, NearestFileAboveTheProgramWins) {
  WriteIni("a", "[Environment]\nWhere=a\n");
  std::filesystem::create_directories(temp_ / "a/b/c");
  EXPECT_EQ(HardeningConfig::Load(Folder("a/b/c")).file_folder(), Folder("a"));
  EXPECT_EQ(HardeningConfig::Load(Folder("a/b/c")).EnvironmentValue(u"where", u"none"), u"a");

  WriteIni("a/b/c", "[Environment]\nWhere=c\n");
  EXPECT_EQ(HardeningConfig::Load(Folder("a/b/c")).EnvironmentValue(u"Where", u"none"), u"c");

  // One that cannot be read still ends the search.
  std::filesystem::create_directories(temp_ / "x/y/SZel.ini");
  WriteIni("x", "[Environment]\nWhere=x\n");
  HardeningConfig unreadable = HardeningConfig::Load(Folder("x/y"));
  EXPECT_EQ(unreadable.file_folder(), Folder("x/y"));
  EXPECT_EQ(unreadable.EnvironmentValue(u"Where", u"none"), u"none");
}

TEST_F(HardeningTest, SectionsBecomeTheLists) {
  WriteIni("app",
           "[Runtime\\DefaultDllDirectories]\n"
           "libs\n"
           "<REGISTRY:HKLM\\SOFTWARE\\Maker\\Suite@Nope>\n"
           "/opt/shared\n"
           "[Runtime\\KnownDLLs]\n"
           "ZelBase.dll = <REGISTRY:HKLM\\SOFTWARE\\Maker\\Suite@Dir>\\ZelBase.dll;;<REGISTRY:HKLM\\x@y>\\a.so;b.so\n"
           "ZelUtil.dll=\n"
           "no value line\n"
           "[Environment]\n"
           "ProductType=Wardline\n"
           "Kind=native\n"
           "Bare\n");
  HardeningConfig config = HardeningConfig::Load(Folder("app"));
  EXPECT_EQ(config.default_directories(), (std::vector<std::u16string>{Folder("app/libs") + u"/", u"/opt/shared/"}));
  ASSERT_EQ(config.known_dlls().size(), 1u);
  EXPECT_EQ(config.known_dlls()[0].name, u"ZelBase.dll");
  EXPECT_EQ(config.known_dlls()[0].candidates,
            (std::vector<std::u16string>{u"/opt/maker/suite/ZelBase.dll", Folder("app/b.so")}));
  EXPECT_EQ(config.EnvironmentValue(u"producttype", u"x"), u"Wardline");
  EXPECT_EQ(config.EnvironmentValue(u"BARE", u"x"), u"");
  EXPECT_EQ(config.EnvironmentValue(u"KIND", u"x"), u"native");
  EXPECT_EQ(config.EnvironmentValue(u"\u212Aind", u"x"), u"x") << "the Kelvin sign is no K";
  EXPECT_EQ(config.EnvironmentValue(u"Missing", u"x"), u"x");
}

TEST_F(HardeningTest, EnvironmentSectionDoesNotTouchTheProcess) {
  auto preload = [] {
    const char* value = std::getenv("LD_PRELOAD");
    return std::string(value ? value : "(unset)");
  };
  const std::string before = preload();
  WriteIni("app", "[Environment]\nLD_PRELOAD=/tmp/evil.so\nVQ_HARDENING_TEST=changed\n");
  HardeningConfig config = HardeningConfig::Load(Folder("app"));
  EXPECT_EQ(config.EnvironmentValue(u"LD_PRELOAD", u""), u"/tmp/evil.so");
  EXPECT_EQ(preload(), before);
  EXPECT_STREQ(std::getenv("VQ_HARDENING_TEST"), "/from/env");
}

}  // namespace
