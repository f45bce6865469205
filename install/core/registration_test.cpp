#include "install/core/registration.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/app_settings.h"
#include "install/core/install_paths.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;

TEST(RegistrationTest, VersionsCompareNumberByNumber) {
  struct Case {
    const char* name;
    const char16_t* a;
    const char16_t* b;
    int order;
  };
  const Case cases[] = {
      {"a higher build", u"1.0.0.1006", u"1.0.0.1005", 1},
      {"numbers, not text", u"1.0.0.10", u"1.0.0.9", 1},
      {"equal", u"1.0.0.0", u"1.0.0.0", 0},
      {"the shorter padded", u"1.0", u"1.0.0.0", 0},
      {"the shorter lower", u"1.0", u"1.0.0.1", -1},
      {"absent reads as 0", u"", u"0.0.0.0", 0},
      {"absent is lower", u"", u"1.0.0.0", -1},
      {"a higher major", u"2", u"1.9.9.9", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareVersions(c.a, c.b), c.order);
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.order);
  }
  EXPECT_EQ(VersionText({1, 2, 3, 4}), u"1.2.3.4");
  EXPECT_EQ(InstallDateText(0).size(), 8u);
}

TEST(RegistrationTest, DirectorySizeCountsPastFourGigabytes) {
  ScopedTempFolder temp;
  std::filesystem::create_directories(temp / "a/b");
  // A sparse file: its size without its blocks.
  const int fd = open((temp / "a/b/big").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, (5LL << 30) + 7), 0);
  close(fd);
  std::ofstream(temp / "small") << "12345";
  std::filesystem::create_symlink(temp / "a/b/big", temp / "link");
  EXPECT_EQ(GetDirectorySize(temp.path()), (5ULL << 30) + 12);
}

TEST(RegistrationTest, UninstallKeyAndAppPathsHoldTheDesignedValues) {
  ScopedTempFolder temp;
  SettingsStore store(temp / "settings");
  const std::string folder = temp / "install";
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "/VaultiqMain") << std::string(3000, 'x');
  ASSERT_TRUE(WriteUninstallKey(store, folder, u"1.2.3.4", u"20240131"));
  ASSERT_TRUE(WriteAppPaths(store, folder));
  ASSERT_TRUE(WriteAppChannel(store, u"site42"));
  EXPECT_EQ(store.value_names(kUninstallKey),
            (std::vector<std::u16string>{u"DisplayIcon", u"DisplayName", u"DisplayVersion", u"EstimatedSize",
                                         u"InstallDate", u"InstallLocation", u"Publisher", u"UninstallString"}));
  std::u16string text;
  uint32_t size = 0;
  (void)store.get_string(kUninstallKey, u"DisplayIcon", &text);
  EXPECT_EQ(text, vq::text::from_utf8(folder + "/VaultiqMain"));
  (void)store.get_string(kUninstallKey, u"UninstallString", &text);
  EXPECT_EQ(text, vq::text::from_utf8(folder + "/Remover"));
  (void)store.get_dword(kUninstallKey, u"EstimatedSize", &size);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(GetInstalledVersion(store), u"1.2.3.4");
  (void)store.get_string(kAppPathsKey, u"", &text);
  EXPECT_EQ(text, vq::text::from_utf8(folder + "/VaultiqMain"));
  (void)store.get_string(kAppPathsKey, u"Path", &text);
  EXPECT_EQ(text, vq::text::from_utf8(folder));
  EXPECT_EQ(GetDefaultInstallDir(store, temp / "data"), folder) << "the registered folder exists";
  std::filesystem::remove_all(folder);
  EXPECT_EQ(GetDefaultInstallDir(store, temp / "data"), temp / "data/Vaultiq");

  SettingsStore unwritable(temp / "settings/settings.json/below");
  EXPECT_FALSE(WriteUninstallKey(unwritable, folder, u"1", u"2"));
  EXPECT_FALSE(WriteAppPaths(unwritable, folder));
}

}  // namespace
