#include "platform/fd/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vq::platform {
namespace {

// The system's error number a failure carries, 0 for success.
int os_error_of(const Status& status) { return status.ok() ? 0 : status.error().os_error; }

// A file without a name, gone when closed.
UniqueFd temporary_file() {
  char name[] = "/tmp/vq_fd_io_XXXXXX";
  UniqueFd file(mkstemp(name));
  if (file.valid())
    unlink(name);
  return file;
}

TEST(DuplicateFd, GivesAnOwnedDescriptorAboveZero) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  UniqueFd copy = duplicate_fd(write_end.get());
  ASSERT_TRUE(copy.valid());
  EXPECT_GE(copy.get(), 1);
  EXPECT_NE(copy.get(), write_end.get());
  EXPECT_NE(fcntl(copy.get(), F_GETFD) & FD_CLOEXEC, 0);
  // The duplicate reaches the same pipe and outlives the original.
  write_end.reset();
  ASSERT_EQ(os_error_of(write_all(copy.get(), "ab", 2)), 0);
  char got[2] = {};
  ASSERT_EQ(read(read_end.get(), got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "ab");

  struct Case {
    const char* name;
    int fd;
  } refused[] = {{"descriptor 0 means none", 0}, {"negative", -1}, {"not open", 1 << 20}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(duplicate_fd(c.fd).valid());
  }
}

TEST(WriteAll, WritesEverythingOrNamesTheError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  std::string data(3000, 'x');
  EXPECT_EQ(os_error_of(write_all(write_end.get(), data.data(), data.size())), 0);
  EXPECT_EQ(os_error_of(write_all(write_end.get(), "", 0)), 0);
  std::string got(data.size(), '\0');
  ASSERT_EQ(read(read_end.get(), got.data(), got.size()), static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, data);

  UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (full.valid()) {
    EXPECT_EQ(os_error_of(write_all(full.get(), "x", 1)), ENOSPC);
  }
  EXPECT_EQ(os_error_of(write_all(read_end.get(), "x", 1)), EBADF);  // a read-only end
}

TEST(ReadExact, ReadsEverythingOrSaysWhyNot) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  ASSERT_EQ(os_error_of(write_all(write_end.get(), "abcdef", 6)), 0);
  char got[4] = {};
  ASSERT_TRUE(read_exact(read_end.get(), got, 4).ok());
  EXPECT_EQ(std::string(got, 4), "abcd");
  write_end.reset();
  const Status short_read = read_exact(read_end.get(), got, 4);
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.error().kind, ErrorKind::io);
  EXPECT_EQ(short_read.error().message, "the file ended after 2 of 4 bytes");
  EXPECT_EQ(std::string(got, 2), "ef");
  EXPECT_FALSE(read_exact(write_end.get(), got, 1).ok()) << "a closed descriptor";
  EXPECT_TRUE(read_exact(read_end.get(), got, 0).ok()) << "nothing asked, nothing read";
}

TEST(ReadExact, AtAnOffsetTheFilePositionStays) {
  const UniqueFd file = temporary_file();
  ASSERT_TRUE(file.valid());
  ASSERT_EQ(os_error_of(write_all(file.get(), "0123456789", 10)), 0);
  ASSERT_EQ(lseek(file.get(), 1, SEEK_SET), 1);
  struct Case {
    uint64_t offset;
    size_t count;
    bool ok;
    const char* bytes;
  };
  const Case cases[] = {{0, 3, true, "012"},
                        {7, 3, true, "789"},
                        {8, 3, false, "89"},
                        {10, 1, false, ""},
                        {UINT64_MAX - 1, 2, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    char got[3] = {};
    EXPECT_EQ(read_exact_at(file.get(), c.offset, got, c.count).ok(), c.ok);
    EXPECT_EQ(std::string(got, std::strlen(c.bytes)), c.bytes);
  }
  EXPECT_EQ(lseek(file.get(), 0, SEEK_CUR), 1);
}

TEST(Holes, SkippedBytesReadAsZerosAndCostNoSpace) {
  const UniqueFd file = temporary_file();
  ASSERT_TRUE(file.valid());
  constexpr uint64_t kHole = uint64_t{64} << 20;
  ASSERT_EQ(os_error_of(write_all(file.get(), "head", 4)), 0);
  ASSERT_EQ(os_error_of(skip_ahead(file.get(), kHole)), 0);
  ASSERT_EQ(os_error_of(write_all(file.get(), "tail", 4)), 0);
  ASSERT_EQ(os_error_of(skip_ahead(file.get(), kHole)), 0);
  // A hole at the end exists only once the length says so.
  ASSERT_EQ(os_error_of(set_file_length(file.get(), 8 + 2 * kHole)), 0);
  struct stat st {};
  ASSERT_EQ(fstat(file.get(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), 8 + 2 * kHole);
  EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, kHole / 8);
  char got[4] = {1, 1, 1, 1};
  ASSERT_EQ(pread(file.get(), got, 4, 4 + kHole / 2), 4);
  EXPECT_EQ(std::string(got, 4), std::string(4, '\0'));
  ASSERT_EQ(pread(file.get(), got, 4, 4 + kHole), 4);
  EXPECT_EQ(std::string(got, 4), "tail");

  struct Case {
    const char* name;
    int error;
    int expected;
  } refused[] = {
      {"past the largest offset", os_error_of(skip_ahead(file.get(), UINT64_MAX)), EFBIG},
      {"a length beyond any file", os_error_of(set_file_length(file.get(), UINT64_MAX)), EFBIG},
      {"not open", os_error_of(set_file_length(1 << 20, 10)), EBADF},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, c.expected);
  }
}

TEST(FileFacts, LengthAndSpaceOrTheSystemsError) {
  const UniqueFd file = temporary_file();
  ASSERT_TRUE(file.valid());
  ASSERT_EQ(os_error_of(write_all(file.get(), "0123456789", 10)), 0);
  const Result<uint64_t> length = file_length(file.get());
  ASSERT_TRUE(length.ok());
  EXPECT_EQ(*length, 10u);
  const Result<FileSystemSpace> space = file_system_space(file.get());
  ASSERT_TRUE(space.ok());
  EXPECT_GT(space->total, 0u);
  EXPECT_LE(space->available, space->total);

  constexpr int kNotOpen = 1 << 20;
  const Result<uint64_t> no_length = file_length(kNotOpen);
  ASSERT_FALSE(no_length.ok());
  EXPECT_EQ(no_length.error().os_error, EBADF);
  const Result<FileSystemSpace> no_space = file_system_space(kNotOpen);
  ASSERT_FALSE(no_space.ok());
  EXPECT_EQ(no_space.error().os_error, EBADF);
}

TEST(UniqueFd, CloseReportsOnceAndEmpties) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd a(fds[0]);
  UniqueFd b(fds[1]);
  EXPECT_EQ(a.close(), 0);
  EXPECT_FALSE(a.valid());
  EXPECT_EQ(a.close(), 0);  // nothing left to close
  UniqueFd moved(std::move(b));
  EXPECT_TRUE(moved.valid());
}

}  // namespace
}  // namespace vq::platform
