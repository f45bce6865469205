#include "makerbase/os_info.h"

#include <gtest/gtest.h>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

TEST(OsInfo, ReleaseFromOsReleaseElseTheKernel) {
  struct Case {
    const char* name;
    const char* version_id;
    uint32_t major, minor, build;
  };
  const Case cases[] = {
      {"one number", "12", 12, 0, 0}, {"leading zero", "22.04", 22, 4, 0}, {"three numbers", "3.19.1", 3, 19, 1},
      {"no version", "", 6, 1, 55},   {"words", "rolling", 6, 1, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vq::platform::OsVersion version;
    version.major = 6, version.minor = 1, version.build = 55;
    version.version_id = c.version_id;
    version.pretty_name = "Debian GNU/Linux 12 (bookworm)";
    OsVersionInfo info = OsVersionInfoFrom(version);
    EXPECT_EQ(info.major, c.major);
    EXPECT_EQ(info.minor, c.minor);
    EXPECT_EQ(info.build, c.build);
    EXPECT_EQ(info.platform_id, 2u);
    EXPECT_EQ(info.name, u"Debian GNU/Linux 12 (bookworm)");
  }
  OsVersionInfo first, second;
  GetOsVersionInfo(&first);
  GetOsVersionInfo(&second);
  EXPECT_EQ(first.major, second.major);
  EXPECT_EQ(first.name, second.name);
  EXPECT_TRUE(IsWindowsVistaOrLater());
  EXPECT_FALSE(IsWindowsXP());
}

TEST(OsInfo, WriteRegistryString) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::SettingsStore store(temp / "hive");
  EXPECT_FALSE(WriteRegistryString(u"Software\\Test", u"name", u"value", nullptr));
  EXPECT_FALSE(WriteRegistryString(u"", u"name", u"value", &store));
  ASSERT_TRUE(WriteRegistryString(u"Software\\Test", u"name", u"中文 value", &store));
  std::u16string read;
  ASSERT_EQ(store.get_string(u"Software\\Test", u"name", &read), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(read, u"中文 value");
}

}  // namespace
