#include "platform/privilege/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fd/unique_fd.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/wait/process_handle.h"

namespace vq::platform {
namespace {

// Waits until the started program has ended (it is not our child).
void wait_for_exit(pid_t pid) {
  ProcessHandle process = ProcessHandle::open(pid);
  if (!process.valid())
    return;  // already gone
  pollfd entry{process.handle().fd, POLLIN, 0};
  ASSERT_EQ(::poll(&entry, 1, 20000), 1) << "the program did not end";
}

SpawnResult run_shell(const std::string& script, SpawnOptions options = {}) {
  options.program = "/bin/sh";
  options.arguments = {"-c", script};
  SpawnResult result = spawn_detached(options);
  if (result.pid > 0)
    wait_for_exit(result.pid);
  return result;
}

TEST(Spawn, RunsWithTheGivenEnvironmentFolderAndDescriptors) {
  ScopedTempFolder temp;
  UniqueFd open_fd(::open("/dev/null", O_RDONLY));  // inheritable
  ASSERT_TRUE(open_fd.valid());
  const std::string probe =
      "if [ -e /proc/$$/fd/" + std::to_string(open_fd.get()) + " ]; then echo open; else echo closed; fi";
  struct Case {
    const char* name;
    bool inherit;
    const char* expected;
  };
  const Case cases[] = {
      {"descriptors closed", false, "closed"},
      {"descriptors inherited", true, "open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnOptions options;
    options.environment = std::vector<std::string>{"VALUE=x|y"};
    options.working_folder = temp.path();
    options.inherit_descriptors = c.inherit;
    SpawnResult result = run_shell("{ printf '%s\\n' \"$VALUE\"; pwd; " + probe + "; } > out", options);
    ASSERT_GT(result.pid, 0) << result.error;
    EXPECT_EQ(read_whole_file(temp / "out"), "x|y\n" + temp.path() + "\n" + c.expected + "\n");
  }
}

TEST(Spawn, ReportsWhyAStartFailed) {
  ScopedTempFolder temp;
  SpawnOptions missing_program;
  missing_program.program = temp / "no-such-program";
  EXPECT_EQ(spawn_detached(missing_program).error, ENOENT);
  EXPECT_EQ(spawn_detached(missing_program).pid, 0);

  SpawnOptions missing_folder;
  missing_folder.program = "/bin/true";
  missing_folder.working_folder = temp / "no-such-folder";
  EXPECT_EQ(spawn_detached(missing_folder).error, ENOENT);

  EXPECT_EQ(spawn_detached(SpawnOptions{}).error, EINVAL);
}

TEST(Spawn, StartsAsAnotherUserWhenRoot) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "switching users needs root; this test runs as root in CI";
  std::optional<UserIdentity> nobody = lookup_user(65534);
  if (!nobody)
    GTEST_SKIP() << "no user 65534 in the password database";
  ScopedTempFolder temp;
  ASSERT_EQ(::chmod(temp.path().c_str(), 0777), 0);
  SpawnOptions options;
  options.as_user = nobody;
  options.working_folder = temp.path();
  SpawnResult result = run_shell("{ id -u; id -g; printf '%s\\n' \"$HOME\" \"$USER\"; } > out", options);
  ASSERT_GT(result.pid, 0) << result.error;
  EXPECT_EQ(read_whole_file(temp / "out"),
            "65534\n" + std::to_string(nobody->gid) + "\n" + nobody->home + "\nnobody\n");
  struct stat st {};
  ASSERT_EQ(::stat((temp / "out").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

}  // namespace
}  // namespace vq::platform
