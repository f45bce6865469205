#include "platform/fd/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/fd/small_file.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

TEST(File, OpenLookAndSeek) {
  ScopedTempFolder temp;
  ASSERT_TRUE(replace_file(temp / "file", "0123456789", 0644).ok());
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);

  Result<UniqueFd> file = open_for_reading(temp / "file");
  ASSERT_TRUE(file.ok()) << file.error().message;
  const Result<FileFacts> facts = file_facts(file->get());
  ASSERT_TRUE(facts.ok());
  EXPECT_EQ(facts->kind, FileKind::regular);
  EXPECT_EQ(facts->size, 10u);
  EXPECT_EQ(*seek_file(file->get(), 4, SEEK_SET), 4u);
  EXPECT_EQ(*seek_file(file->get(), 2, SEEK_CUR), 6u);
  EXPECT_EQ(*seek_file(file->get(), -1, SEEK_END), 9u);
  EXPECT_EQ(seek_file(file->get(), -20, SEEK_SET).error().kind, ErrorKind::invalid);

  Result<UniqueFd> fifo = open_for_reading(temp / "fifo", true);
  ASSERT_TRUE(fifo.ok()) << "a FIFO opens at once without blocking";
  EXPECT_EQ(file_facts(fifo->get())->kind, FileKind::other);
  Result<UniqueFd> folder = open_for_reading(temp.path());
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(file_facts(folder->get())->kind, FileKind::folder);
  EXPECT_EQ(open_for_reading(temp / "none").error().kind, ErrorKind::not_found);
  EXPECT_FALSE(file_facts(-1).ok());
}

TEST(File, UniqueFilesMappingsAndEmptying) {
  ScopedTempFolder temp;
  Result<UniqueFile> a = create_unique_file(temp / "target.", ".part");
  Result<UniqueFile> b = create_unique_file(temp / "target.", ".part");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->path, b->path);
  EXPECT_EQ(a->path.rfind(temp / "target.", 0), 0u);
  EXPECT_TRUE(a->path.ends_with(".part"));
  EXPECT_EQ(a->path.size(), (temp / "target.").size() + 6 + 5);
  struct stat st {};
  ASSERT_EQ(stat(a->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(create_unique_file(temp / "missing/x", "").ok());

  ASSERT_TRUE(replace_file(a->path, "mapped bytes", 0600).ok());
  Result<MappedFile> mapped = MappedFile::map(a->path);
  ASSERT_TRUE(mapped.ok()) << mapped.error().message;
  EXPECT_EQ(std::string(mapped->bytes().begin(), mapped->bytes().end()), "mapped bytes");
  MappedFile moved = std::move(*mapped);
  EXPECT_EQ(moved.bytes().size(), 12u);
  EXPECT_TRUE(mapped->bytes().empty());
  EXPECT_EQ(MappedFile::map(b->path).error().kind, ErrorKind::invalid) << "an empty file has nothing to map";
  EXPECT_EQ(MappedFile::map(temp / "none").error().kind, ErrorKind::not_found);

  ASSERT_EQ(::write(b->fd.get(), "abc", 3), 3);
  ASSERT_TRUE(empty_file(b->fd.get()).ok());
  EXPECT_EQ(*seek_file(b->fd.get(), 0, SEEK_CUR), 0u);
  EXPECT_EQ(*seek_file(b->fd.get(), 0, SEEK_END), 0u);
}

TEST(File, AppendingOnlyToARegularFile) {
  ScopedTempFolder temp;
  const std::string log = temp / "setup.log";
  for (const char* line : {"one\n", "two\n"}) {
    Result<UniqueFd> fd = open_for_appending(log, 0600);
    ASSERT_TRUE(fd.ok()) << fd.error().message;
    ASSERT_EQ(::write(fd->get(), line, 4), 4);
  }
  EXPECT_EQ(*read_small_file(log, 100), "one\ntwo\n");
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(symlink(log.c_str(), (temp / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(open_for_appending(temp / "link", 0600).ok());
  EXPECT_EQ(open_for_appending(temp / "fifo", 0600).error().kind, ErrorKind::invalid);
  EXPECT_FALSE(open_for_appending(temp / "no/file", 0600).ok());
}

TEST(File, ModeAndTime) {
  ScopedTempFolder temp;
  ASSERT_TRUE(replace_file(temp / "file", "x", 0644).ok());
  Result<UniqueFd> file = open_for_reading(temp / "file");
  ASSERT_TRUE(file.ok());
  struct stat before {};
  ASSERT_EQ(stat((temp / "file").c_str(), &before), 0);
  ASSERT_TRUE(set_mode_and_time(file->get(), 0400, std::nullopt).ok());
  struct stat st {};
  ASSERT_EQ(stat((temp / "file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u);
  EXPECT_EQ(st.st_mtim.tv_sec, before.st_mtim.tv_sec) << "no time given, none set";
  ASSERT_TRUE(set_mode_and_time(file->get(), 0755, std::timespec{1700000000, 5}).ok());
  ASSERT_EQ(stat((temp / "file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 5);
  EXPECT_FALSE(set_mode_and_time(-1, 0644, std::nullopt).ok());
}

}  // namespace
}  // namespace vq::platform
