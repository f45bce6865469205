#include "install/core/install_manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;

TEST(InstallManifestTest, OnlyPathsThatStayInsideAreSafe) {
  struct Case {
    const char* path;
    bool safe;
  };
  const Case cases[] = {
      {"VaultiqMain", true},  {"Utils/cef/", true}, {"[Content]", true}, {"a b/c", true}, {"", false},
      {"/etc/passwd", false}, {"../x", false},      {"a/../x", false},   {"a/..", false}, {"./a", false},
      {"a//b", false},        {"a\nb", false},      {"/", false},        {"..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsSafeRelativePath(c.path), c.safe);
  }
}

TEST(InstallManifestTest, WrittenPathsReadBackAndMerge) {
  ScopedTempFolder temp;
  EXPECT_FALSE(ReadInstallManifest(temp.path()));
  const std::vector<std::string> first{"Utils/", "Utils/cef/", "VaultiqMain", "libKr.so"};
  ASSERT_TRUE(WriteInstallManifest(temp.path(), first));
  EXPECT_EQ(ReadInstallManifest(temp.path()), first);
  const std::vector<std::string> merged = MergeManifestPaths(first, {"VaultiqMain", "Glance", "Utils/"});
  EXPECT_EQ(merged, (std::vector<std::string>{"Utils/", "Utils/cef/", "VaultiqMain", "libKr.so", "Glance"}));
  EXPECT_FALSE(WriteInstallManifest(temp.path(), {"ok", "../not"}));
  EXPECT_EQ(ReadInstallManifest(temp.path()), first) << "a refused list leaves the manifest as it was";
}

TEST(InstallManifestTest, ForeignOrHostileManifestsAreNotTrusted) {
  ScopedTempFolder temp;
  const std::string path = temp / kInstallManifestName;
  std::ofstream(path) << "some other file\nVaultiqMain\n";
  EXPECT_FALSE(ReadInstallManifest(temp.path())) << "no header, no manifest";
  std::ofstream(path) << kInstallManifestHeader << "\nVaultiqMain\n../../home\n/etc\nUtils/\n";
  EXPECT_EQ(ReadInstallManifest(temp.path()), (std::vector<std::string>{"VaultiqMain", "Utils/"}));
  std::filesystem::remove(path);
  std::filesystem::create_symlink(temp / "elsewhere", path);
  std::ofstream(temp / "elsewhere") << kInstallManifestHeader << "\nVaultiqMain\n";
  EXPECT_FALSE(ReadInstallManifest(temp.path())) << "a link is not the manifest";
}

}  // namespace
