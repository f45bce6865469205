#include "platform/fd/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReplaceFile, WritesANewFileOrReplacesTheOldOneWhole) {
  ScopedTempFolder temp;
  const std::string path = temp / "entry.desktop";
  ASSERT_TRUE(replace_file(path, "first", 0755).ok());
  EXPECT_EQ(Read(path), "first");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  ASSERT_TRUE(replace_file(path, "second, longer", 0644).ok());
  EXPECT_EQ(Read(path), "second, longer");
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1) << "nothing left beside it";
}

TEST(ReadSmallFile, OnlyARegularFileWithinTheLimit) {
  ScopedTempFolder temp;
  const std::string file = temp / "manifest", link = temp / "link";
  ASSERT_TRUE(replace_file(file, "12345", 0644).ok());
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    uint64_t limit;
    bool ok;
    ErrorKind kind;
  };
  const Case cases[] = {
      {file, 5, true, ErrorKind::io},
      {file, 100, true, ErrorKind::io},
      {file, 4, false, ErrorKind::invalid},
      {link, 100, false, ErrorKind::io},
      {temp / "fifo", 100, false, ErrorKind::invalid},
      {temp.path(), 100, false, ErrorKind::invalid},
      {temp / "none", 100, false, ErrorKind::not_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Result<std::string> read = read_small_file(c.path, c.limit);
    ASSERT_EQ(read.ok(), c.ok);
    if (c.ok)
      EXPECT_EQ(*read, "12345");
    else
      EXPECT_EQ(read.error().kind, c.kind) << read.error().message;
  }
}

TEST(CopyFileWhole, CopiesAnySizeAndLeavesNoPart) {
  ScopedTempFolder temp;
  const std::string large(300 * 1024, 'q');  // several reads
  ASSERT_TRUE(replace_file(temp / "source", large, 0644).ok());
  ASSERT_TRUE(replace_file(temp / "target", "old", 0644).ok());
  ASSERT_TRUE(copy_file_whole(temp / "source", temp / "target", 0700).ok());
  EXPECT_EQ(Read(temp / "target"), large);
  struct stat st {};
  ASSERT_EQ(stat((temp / "target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(temp / "target.part"));

  EXPECT_FALSE(copy_file_whole(temp / "missing", temp / "target", 0700).ok());
  EXPECT_FALSE(copy_file_whole(temp / "source", temp / "no/target", 0700).ok());
  EXPECT_EQ(Read(temp / "target"), large) << "a failed copy leaves the old file";
}

TEST(ReplaceFile, AFailureLeavesNothingBehindAndSaysWhere) {
  ScopedTempFolder temp;
  const std::string missing_folder = temp / "missing/entry";
  const Status no_folder = replace_file(missing_folder, "x", 0644);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_NE(no_folder.error().message.find(missing_folder), std::string::npos);

  ASSERT_TRUE(std::filesystem::create_directory(temp / "taken"));
  const Status folder_in_the_way = replace_file(temp / "taken", "x", 0644);
  ASSERT_FALSE(folder_in_the_way.ok());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1) << "only the folder";
}

}  // namespace
}  // namespace vq::platform
