#include "platform/process/process_finder.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/child_process_test_support.h"

namespace vq::platform {
namespace {

namespace fs = std::filesystem;

using testing::Sleeper;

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
