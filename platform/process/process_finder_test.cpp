#include "platform/process/process_finder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

extern char** environ;

namespace vq::platform {
namespace {

namespace fs = std::filesystem;

// A copy of sleep(1) at `path`, running until it is killed.
class Sleeper {
 public:
  explicit Sleeper(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("600"), nullptr};
    // glibc's posix_spawn returns once the child runs the program.
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0)
      pid_ = -1;
  }
  ~Sleeper() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !ended_ && kill(pid_, 0) == 0; }
  // Waits for its end; the signal that ended it (0 for a plain exit).
  int Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

TEST(ProcessFinderTest, OnlyProgramsRunFromThatPathAreFoundAndStopped) {
  ScopedTempFolder temp;
  Sleeper installed(temp / "install/VaultiqMain");
  Sleeper elsewhere(temp / "other/VaultiqMain");
  ASSERT_GT(installed.pid(), 0);
  ASSERT_GT(elsewhere.pid(), 0);

  std::map<int, std::string> found;
  ASSERT_TRUE(find_processes_by_path(temp / "install/../install/VaultiqMain", found));
  EXPECT_EQ(found, (std::map<int, std::string>{{installed.pid(), fs::canonical(temp / "install/VaultiqMain")}}));

  EXPECT_TRUE(terminate_processes(found, std::chrono::seconds(10)));
  EXPECT_EQ(installed.Reap(), SIGKILL);
  EXPECT_TRUE(elsewhere.running()) << "the copy elsewhere keeps running";
  EXPECT_FALSE(find_processes_by_path(temp / "install/VaultiqMain", found));
  EXPECT_FALSE(find_processes_by_path(temp / "install/Missing", found));
  EXPECT_FALSE(find_processes_by_path("", found));
}

TEST(ProcessFinderTest, AProgramWhoseFileWasReplacedStillCounts) {
  ScopedTempFolder temp;
  Sleeper running(temp / "install/VaultiqMain");
  ASSERT_GT(running.pid(), 0);
  std::ofstream(temp / "new") << "the next version";
  fs::rename(temp / "new", temp / "install/VaultiqMain");
  std::map<int, std::string> found;
  ASSERT_TRUE(find_processes_by_path(temp / "install/VaultiqMain", found));
  EXPECT_EQ(found.count(running.pid()), 1u);
}

TEST(ProcessFinderTest, AProcessThatRunsAnotherProgramByNowIsLeftAlone) {
  ScopedTempFolder temp;
  Sleeper other(temp / "other/Glance");
  ASSERT_GT(other.pid(), 0);
  const std::map<int, std::string> stale{{other.pid(), temp / "install/Glance"}};
  EXPECT_TRUE(terminate_processes(stale, std::chrono::seconds(1)));
  EXPECT_TRUE(other.running());
}

}  // namespace
}  // namespace vq::platform
