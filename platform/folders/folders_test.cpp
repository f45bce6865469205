#include "platform/folders/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp_.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
  }
  ScopedTempFolder temp_;
};

TEST_F(FoldersTest, XdgFoldersFollowTheVariablesAndIgnoreRelativeOnes) {
  EXPECT_EQ(xdg_data_home(), temp_ / ".local/share");
  EXPECT_EQ(xdg_cache_home(), temp_ / ".cache");
  setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(xdg_data_home(), temp_ / ".local/share");
  setenv("XDG_DATA_HOME", (temp_ / "data/").c_str(), 1);
  EXPECT_EQ(xdg_data_home(), temp_ / "data");
  setenv("XDG_CONFIG_HOME", (temp_ / "conf").c_str(), 1);
  EXPECT_EQ(xdg_config_home(), temp_ / "conf");
}

TEST_F(FoldersTest, TempFolderIsPrivateAndBelowTheCache) {
  std::string temp = private_temp_folder();
  ASSERT_EQ(temp, temp_ / ".cache/Vaultiq/tmp");
  struct stat st {};
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(private_cache_folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FoldersTest, LoosePrivateFolderIsTightenedAndASymlinkRefused) {
  std::string loose = temp_ / "loose";
  ASSERT_EQ(mkdir(loose.c_str(), 0777), 0);
  chmod(loose.c_str(), 0777);
  EXPECT_TRUE(ensure_private_folder(loose));
  struct stat st {};
  ASSERT_EQ(stat(loose.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string link = temp_ / "link";
  ASSERT_EQ(symlink(loose.c_str(), link.c_str()), 0);
  EXPECT_FALSE(ensure_private_folder(link));

  std::string file = temp_ / "file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(ensure_private_folder(file));
}

TEST_F(FoldersTest, UserDirsEntries) {
  struct Case {
    const char* name;
    const char* text;
    const char* entry;
    const char* expected;
  };
  const Case cases[] = {
      {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "DESKTOP", "/h/Bureau"},
      {"absolute", "# c\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n", "DOCUMENTS", "/data/docs"},
      {"absent", "XDG_DESKTOP_DIR=\"$HOME/D\"\n", "DOCUMENTS", ""},
      {"relative is invalid", "XDG_DESKTOP_DIR=\"Desk\"\n", "DESKTOP", ""},
      {"unquoted, indented", "  XDG_DESKTOP_DIR=$HOME/X", "DESKTOP", "/h/X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_user_dirs(c.text, c.entry, "/h"), c.expected);
  }
}

TEST_F(FoldersTest, DesktopAndDocumentsFallBackLikeXdgUserDir) {
  EXPECT_EQ(desktop_folder(), temp_ / "Desktop");
  EXPECT_EQ(documents_folder(), temp_.path());
  (void)create_folders(temp_ / ".config");
  std::ofstream(temp_ / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
  EXPECT_EQ(documents_folder(), temp_ / "Docs");
}

TEST_F(FoldersTest, ProgramFolderHoldsThisTest) {
  std::string folder = program_folder();
  ASSERT_FALSE(folder.empty());
  struct stat st {};
  EXPECT_EQ(stat(join_path(folder, "vq_folders_test").c_str(), &st), 0);
  EXPECT_EQ(program_path(), join_path(folder, "vq_folders_test"));
}

TEST_F(FoldersTest, KindsOfPaths) {
  const std::string file = temp_ / "file", folder = temp_ / "folder", link = temp_ / "link";
  std::ofstream(file) << "x";
  ASSERT_TRUE(create_folders(folder));
  ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  struct Case {
    std::string path;
    bool regular, is_a_folder, exists;
  };
  const Case cases[] = {{file, true, false, true},
                        {folder, false, true, true},
                        {link, false, true, true},
                        {temp_ / "none", false, false, false},
                        {"", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_regular_file(c.path), c.regular);
    EXPECT_EQ(is_folder(c.path), c.is_a_folder);
    EXPECT_EQ(path_exists(c.path), c.exists);
  }
}

TEST_F(FoldersTest, UniqueFoldersAreNewAndPrivate) {
  const Result<std::string> first = create_unique_folder(temp_ / "job-");
  const Result<std::string> second = create_unique_folder(temp_ / "job-");
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->rfind(temp_ / "job-", 0), 0u);
  EXPECT_EQ(first->size(), (temp_ / "job-").size() + 6);
  struct stat st {};
  ASSERT_EQ(stat(first->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const Result<std::string> missing = create_unique_folder(temp_ / "none/job-");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
}

TEST_F(FoldersTest, ProbingANameLeavesNothingBehind) {
  std::string existing = temp_ / "existing.txt";
  std::ofstream(existing) << "keep";
  std::string dangling = temp_ / "dangling";
  ASSERT_EQ(symlink((temp_ / "target").c_str(), dangling.c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    bool creatable;
  };
  const Case cases[] = {
      {"free name", temp_ / "free.txt", true},
      {"existing file", existing, false},
      {"existing folder", temp_.path(), false},
      {"dangling link", dangling, false},
      {"missing folder", temp_ / "missing/a.txt", false},
      {"name too long", temp_ / std::string(300, 'n'), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(can_create_file(c.path), c.creatable);
  }
  struct stat st {};
  EXPECT_NE(stat((temp_ / "free.txt").c_str(), &st), 0);
  EXPECT_NE(lstat((temp_ / "target").c_str(), &st), 0);
  EXPECT_TRUE(is_regular_file(existing));
  EXPECT_FALSE(is_regular_file(temp_.path()));
  std::ifstream in(existing);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

// A damaged file goes aside with its journal, never over an earlier one.
TEST_F(FoldersTest, MovingAsideReplacesNothingAndTakesCompanionsAlong) {
  const std::string db = temp_ / "h.db";
  std::ofstream(temp_ / "h.db.damaged") << "earlier";
  std::ofstream(db) << "damaged";
  std::ofstream(db + "-journal") << "journal";
  EXPECT_EQ(move_aside(db, ".damaged", {"-journal", "-wal"}), db + ".damaged.2");
  EXPECT_EQ(read_whole_file(db + ".damaged.2"), "damaged");
  EXPECT_EQ(read_whole_file(db + ".damaged.2-journal"), "journal");
  EXPECT_EQ(read_whole_file(db + ".damaged"), "earlier");
  struct stat st {};
  EXPECT_NE(lstat(db.c_str(), &st), 0);
  EXPECT_NE(lstat((db + "-journal").c_str(), &st), 0);
  EXPECT_NE(lstat((db + ".damaged.2-wal").c_str(), &st), 0);
  EXPECT_EQ(move_aside(db, ".damaged"), "");  // nothing left to move
}

TEST_F(FoldersTest, JoinPathUsesOneSlash) {
  EXPECT_EQ(join_path("/a", "b"), "/a/b");
  EXPECT_EQ(join_path("/a/", "/b"), "/a/b");
  EXPECT_EQ(join_path("/a", ""), "/a");
}

}  // namespace
}  // namespace vq::platform
