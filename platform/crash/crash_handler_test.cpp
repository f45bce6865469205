#include "platform/crash/crash_handler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/wait/process_handle.h"

namespace vq::platform {
namespace {

// The lines a stand-in uploader reports on a pipe until every writer is
// gone, waiting at most 10 s in all.
std::vector<std::string> ReadReport(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10'000) != 1)
      break;
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n <= 0)
      break;
    text.append(buffer, static_cast<size_t>(n));
  }
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Waits at most 10 s for the child; the signal that ended it, or -1.
int TerminatingSignal(pid_t child) {
  const ProcessHandle process = ProcessHandle::open(child);
  pollfd ended{process.handle().fd, POLLIN, 0};
  if (!process.valid() || ::poll(&ended, 1, 10'000) != 1)
    ::kill(child, SIGKILL);
  int status = 0;
  if (::waitpid(child, &status, 0) != child)
    return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(CrashHandler, AFaultLeavesAPrivateDumpForTheUploaderOrNothing) {
  struct Case {
    const char* name;
    bool uploader_exists;
    bool dump_path_taken;  // a link already stands where the dump goes
    bool report_expected;
    bool dump_left;
  };
  const Case cases[] = {
      {"uploader started", true, false, true, true},
      {"uploader missing", false, false, false, false},
      {"dump path taken", true, true, false, false},
  };
  const std::string recorder = join_path(program_folder(), "vq_crash_recorder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempFolder temp;
    const std::string dump = temp / "0123456789ABCDEF_42.dmp";
    const std::string elsewhere = temp / "elsewhere";
    if (c.dump_path_taken) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), dump.c_str()), 0);
    }
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    ::setenv("VQ_CRASH_RECORDER_FD", std::to_string(report[1]).c_str(), 1);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(report[0]);
      const CrashReportSetup setup{dump, c.uploader_exists ? recorder : temp / "missing", {dump, "/the/program", "1"}};
      if (install_crash_handler(setup) != CrashHandlerStatus::installed)
        ::_exit(2);
      if (install_crash_handler(setup) != CrashHandlerStatus::already_installed)
        ::_exit(3);
      // Through a pointer the compiler cannot read, or it refuses the known bad address.
      volatile int* volatile fault_at = reinterpret_cast<volatile int*>(16);
      *fault_at = 1;
      ::_exit(4);
    }
    ::unsetenv("VQ_CRASH_RECORDER_FD");
    ::close(report[1]);
    const std::vector<std::string> lines = ReadReport(report[0]);
    ::close(report[0]);
    EXPECT_EQ(TerminatingSignal(child), SIGSEGV) << "the fault ends the process as it would have";

    struct stat status {};
    EXPECT_EQ(::lstat(dump.c_str(), &status) == 0 && S_ISREG(status.st_mode), c.dump_left);
    EXPECT_NE(::access(elsewhere.c_str(), F_OK), 0) << "nothing was written through the link";
    if (!c.report_expected) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"arg " + dump, "arg /the/program", "arg 1", "dump-mode 600"}));
    EXPECT_EQ(lines[4], "dump signal 11 SIGSEGV code 1");
    EXPECT_EQ(lines[5], "dump address 0x0000000000000010");
  }
}

TEST(CrashHandler, RefusesWhatItCannotKeep) {
  EXPECT_EQ(install_crash_handler({}), CrashHandlerStatus::invalid);
  EXPECT_EQ(install_crash_handler({std::string(kCrashPathLimit + 1, 'x'), "", {}}), CrashHandlerStatus::invalid);
  const std::vector<std::string> too_many(kCrashArgumentLimit + 1, "a");
  EXPECT_EQ(install_crash_handler({"/d", "/u", too_many}), CrashHandlerStatus::invalid);
}

TEST(CrashHandler, TagsAreSixteenUpperCaseHexadecimalDigits) {
  const std::string tag = crash_dump_tag();
  EXPECT_EQ(tag.size(), 16u);
  EXPECT_EQ(tag.find_first_not_of("0123456789ABCDEF"), std::string::npos) << tag;
  EXPECT_NE(tag, crash_dump_tag());
}

}  // namespace
}  // namespace vq::platform
