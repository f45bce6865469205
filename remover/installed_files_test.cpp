#include "remover/installed_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "install/core/install_manifest.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "remover/remover_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;
namespace fs = std::filesystem;
using remover_testing::Exists;
using remover_testing::Touch;

// An installed tree: two programs, a nested folder with a file, the manifest.
class InstalledFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Touch(app("VaultiqMain"));
    Touch(app("Remover"));
    Touch(app("Utils/cef/notes.txt"));
    ASSERT_TRUE(
        WriteInstallManifest(app(""), {"VaultiqMain", "Remover", "Utils/", "Utils/cef/", "Utils/cef/notes.txt"}));
  }
  std::string app(const std::string& name) const { return temp_ / ("app/" + name); }

  ScopedTempFolder temp_;
};

TEST_F(InstalledFilesTest, OnlyListedPathsGoAndTheFolderWithThem) {
  EXPECT_TRUE(DeleteInstalledFiles(app("")));
  EXPECT_FALSE(Exists(app(""))) << "nothing else was in it";
  EXPECT_TRUE(Exists(temp_.path()));
}

TEST_F(InstalledFilesTest, TheUsersOwnFilesStayWithTheirFolders) {
  Touch(app("my-notes.txt"));
  Touch(app("Utils/cef/mine.txt"));
  EXPECT_TRUE(DeleteInstalledFiles(app("")));
  EXPECT_TRUE(Exists(app("my-notes.txt")));
  EXPECT_TRUE(Exists(app("Utils/cef/mine.txt")));
  EXPECT_FALSE(Exists(app("VaultiqMain")));
  EXPECT_FALSE(Exists(app("Utils/cef/notes.txt")));
  EXPECT_FALSE(Exists(app(kInstallManifestName)));
}

TEST_F(InstalledFilesTest, AFolderTheInstallerNeverMarkedIsLeftAlone) {
  fs::remove(app(kInstallManifestName));
  EXPECT_FALSE(DeleteInstalledFiles(app("")));
  EXPECT_TRUE(Exists(app("VaultiqMain")));
  EXPECT_TRUE(Exists(app("Utils/cef/notes.txt")));
  EXPECT_FALSE(DeleteInstalledFiles("relative/folder"));
}

TEST_F(InstalledFilesTest, LinksAreRemovedAsLinksAndNeverFollowed) {
  // The listed folder replaced by a link to the user's files, and a listed
  // file replaced by a link to another of them.
  Touch(temp_ / "elsewhere/cef/notes.txt");
  Touch(temp_ / "precious.txt");
  fs::remove_all(app("Utils"));
  fs::create_symlink(temp_ / "elsewhere", app("Utils"));
  fs::remove(app("Remover"));
  fs::create_symlink(temp_ / "precious.txt", app("Remover"));
  EXPECT_FALSE(DeleteInstalledFiles(app(""))) << "what lies behind the link is reported as left";
  EXPECT_TRUE(Exists(temp_ / "elsewhere/cef/notes.txt"));
  EXPECT_TRUE(Exists(temp_ / "precious.txt"));
  EXPECT_FALSE(Exists(app("Remover"))) << "the link itself goes";
  EXPECT_FALSE(Exists(app("VaultiqMain")));
}

TEST_F(InstalledFilesTest, AListedFileThatIsNowAFolderStays) {
  fs::remove(app("Remover"));
  Touch(app("Remover/inside.txt"));
  EXPECT_FALSE(DeleteInstalledFiles(app("")));
  EXPECT_TRUE(Exists(app("Remover/inside.txt")));
}

// The uninstall runs as a user who cannot write "Utils/cef": its file stays,
// and the manifest is rewritten to list it and the folders that hold it, so
// a second uninstall, once the folder can be written, removes the rest.
TEST_F(InstalledFilesTest, FilesThatCannotGoStayListedForALaterUninstall) {
  constexpr uid_t kNobody = 65534;
  for (const auto& entry : fs::recursive_directory_iterator(app("")))
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(app("").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(temp_.path().c_str(), kNobody, kNobody), 0);
  fs::permissions(app("Utils/cef"), fs::perms::owner_read | fs::perms::owner_exec);
  {
    remover_testing::ScopedFileSystemUser nobody(kNobody);
    if (!nobody.why_not().empty())
      GTEST_SKIP() << nobody.why_not();
    EXPECT_FALSE(DeleteInstalledFiles(app("")));
  }
  EXPECT_FALSE(Exists(app("VaultiqMain")));
  EXPECT_TRUE(Exists(app("Utils/cef/notes.txt")));
  EXPECT_EQ(ReadInstallManifest(app("")), (std::vector<std::string>{"Utils/", "Utils/cef/", "Utils/cef/notes.txt"}));

  fs::permissions(app("Utils/cef"), fs::perms::owner_all);
  {
    remover_testing::ScopedFileSystemUser nobody(kNobody);
    EXPECT_TRUE(DeleteInstalledFiles(app("")));
  }
  EXPECT_FALSE(Exists(app(""))) << "the manifest went with the last file it listed";
}

TEST(FolderTreeTest, GoesWholeWithoutFollowingLinks) {
  ScopedTempFolder temp;
  Touch(temp / "data/Cache/VaultiqMain/RecoveryHistory.db");
  Touch(temp / "outside/keep.txt");
  fs::create_symlink(temp / "outside", temp / "data/link");
  EXPECT_TRUE(DeleteFolderTree(temp / "data"));
  EXPECT_FALSE(Exists(temp / "data"));
  EXPECT_TRUE(Exists(temp / "outside/keep.txt"));
  EXPECT_TRUE(DeleteFolderTree(temp / "data")) << "already gone";
  EXPECT_FALSE(DeleteFolderTree("/"));
  EXPECT_FALSE(DeleteFolderTree("data"));
}

}  // namespace
