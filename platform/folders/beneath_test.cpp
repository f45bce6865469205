#include "platform/folders/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

// Everything below `folder`, as sorted relative names.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A destination holding links that point outside it, and the outside folder
// they point to, which must never change.
class BeneathTest : public ::testing::TestWithParam<BeneathResolver> {
 protected:
  void SetUp() override {
    if (GetParam() == BeneathResolver::openat2 && !kernel_has_openat2())
      GTEST_SKIP() << "this kernel has no openat2; the piece-by-piece run covers it";
    ASSERT_EQ(mkdir(dest_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(outside_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dest_ + "/real").c_str(), 0755), 0);
    std::ofstream(outside_ + "/target.txt") << "keep";
    std::ofstream(dest_ + "/real/existing.txt") << "mine";
    ASSERT_EQ(symlink("../outside", (dest_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside_.c_str(), (dest_ + "/absolute").c_str()), 0);
    ASSERT_EQ(symlink("../../outside", (dest_ + "/real/inner").c_str()), 0);
    ASSERT_EQ(symlink("../outside/target.txt", (dest_ + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink("../outside/new.txt", (dest_ + "/dangling").c_str()), 0);
    dest_fd_ = UniqueFd(open(dest_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dest_fd_.valid());
  }
  void TearDown() override {
    if (!IsSkipped()) {
      EXPECT_EQ(listing(outside_), std::vector<std::string>{"target.txt"}) << "something landed outside";
      EXPECT_EQ(read_whole_file(outside_ + "/target.txt"), "keep");
    }
  }

  ScopedTempFolder temp_;
  std::string dest_ = temp_ / "dest";
  std::string outside_ = temp_ / "outside";
  UniqueFd dest_fd_;
};

TEST_P(BeneathTest, FilesAreCreatedBeneathAndNeverThroughALink) {
  struct Case {
    const char* relative;
    int error;  // 0: created
  };
  const Case cases[] = {
      {"a/b/new.txt", 0},
      {"real/new.txt", 0},
      {"./real//dots.txt", 0},
      {"link/escaped.txt", ELOOP},
      {"link/sub/escaped.txt", ELOOP},
      {"absolute/escaped.txt", ELOOP},
      {"real/inner/escaped.txt", ELOOP},
      {"filelink", EEXIST},
      {"dangling", EEXIST},
      {"real/existing.txt", EEXIST},
      {"../outside/escaped.txt", EXDEV},
      {"real/../../outside/escaped.txt", EXDEV},
      {"", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    int error = -1;
    UniqueFd fd = create_file_beneath(dest_fd_.get(), c.relative, 0755, 0600, &error, GetParam());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(fd.valid(), c.error == 0);
    if (fd.valid()) {
      EXPECT_EQ(write(fd.get(), "new", 3), 3);
    }
  }
  EXPECT_EQ(read_whole_file(dest_ + "/a/b/new.txt"), "new");
  EXPECT_EQ(read_whole_file(dest_ + "/real/dots.txt"), "new");
  EXPECT_EQ(read_whole_file(dest_ + "/real/existing.txt"), "mine");
  EXPECT_FALSE(exists_no_follow(dest_ + "/link/sub"));
}

TEST_P(BeneathTest, FoldersAreMadeOrOpenedButLinksAreRefused) {
  struct Case {
    const char* relative;
    int error;
    const char* made;  // a folder that must exist afterwards, or ""
  };
  const Case cases[] = {
      {"x/y/z", 0, "x/y/z"},
      {"x/y", 0, "x/y"},
      {"real", 0, "real"},
      {"", 0, ""},
      {"link", ELOOP, ""},
      {"link/new", ELOOP, ""},
      {"real/inner/new", ELOOP, ""},
      {"real/existing.txt/new", ENOTDIR, ""},
      {"..", EXDEV, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    int error = -1;
    UniqueFd fd = make_folders_beneath(dest_fd_.get(), c.relative, 0700, &error, GetParam());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(fd.valid(), c.error == 0);
    struct stat st {};
    if (*c.made) {
      ASSERT_EQ(lstat((dest_ + "/" + c.made).c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
  }
}

TEST_P(BeneathTest, ThePathThroughADescriptorCannotBeRedirected) {
  int error = -1;
  UniqueFd folder = make_folders_beneath(dest_fd_.get(), "sub", 0755, &error, GetParam());
  ASSERT_TRUE(folder.valid());
  // Someone swaps the folder for a link after it was made.
  ASSERT_EQ(rename((dest_ + "/sub").c_str(), (dest_ + "/moved").c_str()), 0);
  ASSERT_EQ(symlink("../outside", (dest_ + "/sub").c_str()), 0);
  UniqueFd fd = create_new_file(path_through_descriptor(folder.get(), "f.txt"), 0600, &error);
  EXPECT_TRUE(fd.valid());
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(exists_no_follow(dest_ + "/moved/f.txt"));
}

INSTANTIATE_TEST_SUITE_P(Resolvers, BeneathTest,
                         ::testing::Values(BeneathResolver::openat2, BeneathResolver::piece_by_piece),
                         [](const auto& info) {
                           return info.param == BeneathResolver::openat2 ? "Openat2" : "PieceByPiece";
                         });

TEST(CreateNewFile, TheLastPieceIsCreatedExclusivelyAndNeverFollowed) {
  ScopedTempFolder temp;
  std::ofstream(temp / "target.txt") << "keep";
  ASSERT_EQ(symlink((temp / "target.txt").c_str(), (temp / "filelink").c_str()), 0);
  ASSERT_EQ(symlink((temp / "new.txt").c_str(), (temp / "dangling").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"new file", temp / "fresh.txt", 0},
      {"existing file", temp / "target.txt", EEXIST},
      {"link to a file", temp / "filelink", EEXIST},
      {"dangling link", temp / "dangling", EEXIST},
      {"missing folder", temp / "missing/x.txt", ENOENT},
      {"folder path", temp.path() + "/", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = -1;
    UniqueFd fd = create_new_file(c.path, 0600, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(fd.valid(), c.error == 0);
  }
  EXPECT_EQ(read_whole_file(temp / "target.txt"), "keep");
  EXPECT_FALSE(exists_no_follow(temp / "new.txt"));
  struct stat st {};
  ASSERT_EQ(stat((temp / "fresh.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RemoveBeneath, FilesAndEmptyFoldersGoLinksAreNeverFollowed) {
  ScopedTempFolder temp;
  namespace fs = std::filesystem;
  fs::create_directories(temp / "root/empty");
  fs::create_directories(temp / "root/full/inner");
  fs::create_directories(temp / "root/became_folder");
  fs::create_directories(temp / "outside");
  std::ofstream(temp / "root/file") << "x";
  std::ofstream(temp / "outside/kept") << "x";
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "root/link").c_str()), 0);
  const Result<UniqueFd> root = open_folder(temp / "root");
  ASSERT_TRUE(root.ok()) << root.error().message;
  struct Case {
    const char* relative;
    bool folder;
    bool gone;   // the result
    bool stays;  // something of that name is still there
  };
  const Case cases[] = {
      {"file", false, true, false},          {"empty/", true, true, false},   {"full/", true, true, true},
      {"became_folder", false, false, true}, {"missing", false, true, false}, {"missing/deeper", false, true, false},
      {"link/kept", false, false, true},     {"link", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(remove_beneath(root->get(), c.relative, c.folder), c.gone);
    std::string name = c.relative;
    if (name.back() == '/')
      name.pop_back();
    EXPECT_EQ(fs::exists(fs::symlink_status(temp / ("root/" + name))), c.stays);
  }
  EXPECT_TRUE(fs::exists(temp / "outside/kept")) << "nothing through the link";
  EXPECT_FALSE(open_folder(temp / "missing").ok());
  EXPECT_EQ(open_folder(temp / "missing").error().kind, ErrorKind::not_found);
}

TEST(OpenFolderToResolve, FollowsALinkAndOpensFilesBelowForReading) {
  ScopedTempFolder temp;
  namespace fs = std::filesystem;
  fs::create_directories(temp / "web/pages");
  std::ofstream(temp / "web/pages/index.html") << "page";
  std::ofstream(temp / "secret") << "x";
  ASSERT_EQ(symlink((temp / "web").c_str(), (temp / "web_link").c_str()), 0);
  ASSERT_EQ(symlink((temp / "secret").c_str(), (temp / "web/pages/leak").c_str()), 0);
  const Result<UniqueFd> folder = open_folder_to_resolve(temp / "web_link");
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  int error = 0;
  UniqueFd page = open_file_beneath(folder->get(), "pages/index.html", &error);
  ASSERT_TRUE(page.valid()) << error;
  char text[4] = {};
  EXPECT_EQ(read(page.get(), text, sizeof text), 4);
  EXPECT_EQ(std::string(text, 4), "page");
  EXPECT_EQ(write(page.get(), "x", 1), -1) << "opened for reading only";
  EXPECT_FALSE(open_file_beneath(folder->get(), "pages/leak", &error).valid());
  EXPECT_EQ(error, ELOOP);
  EXPECT_FALSE(open_file_beneath(folder->get(), "../secret", &error).valid());
  EXPECT_EQ(error, EXDEV);
  const Result<UniqueFd> missing = open_folder_to_resolve(temp / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
  EXPECT_FALSE(open_folder_to_resolve(temp / "secret").ok()) << "a file is no folder";
}

}  // namespace
}  // namespace vq::platform
