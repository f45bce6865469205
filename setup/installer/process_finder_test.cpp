#include "setup/installer/process_finder.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "setup/installer/setup_test_support.h"

namespace {

using setup_testing::Sleeper;
using vq::platform::ScopedTempFolder;
namespace fs = std::filesystem;

TEST(ProcessFinderTest, OnlyProgramsRunFromThatPathAreFoundAndStopped) {
  ScopedTempFolder temp;
  Sleeper installed(temp / "install/VaultiqMain");
  Sleeper elsewhere(temp / "other/VaultiqMain");
  ASSERT_GT(installed.pid(), 0);
  ASSERT_GT(elsewhere.pid(), 0);

  std::map<int, std::string> found;
  ASSERT_TRUE(FindProcessesByPath(temp / "install/../install/VaultiqMain", found));
  EXPECT_EQ(found, (std::map<int, std::string>{{installed.pid(), fs::canonical(temp / "install/VaultiqMain")}}));

  EXPECT_TRUE(TerminateProcesses(found, std::chrono::seconds(10)));
  EXPECT_EQ(installed.Reap(), SIGKILL);
  EXPECT_TRUE(elsewhere.running()) << "the copy elsewhere keeps running";
  EXPECT_FALSE(FindProcessesByPath(temp / "install/VaultiqMain", found));
  EXPECT_FALSE(FindProcessesByPath(temp / "install/Missing", found));
  EXPECT_FALSE(FindProcessesByPath("", found));
}

TEST(ProcessFinderTest, AProgramWhoseFileWasReplacedStillCounts) {
  ScopedTempFolder temp;
  Sleeper running(temp / "install/VaultiqMain");
  ASSERT_GT(running.pid(), 0);
  std::ofstream(temp / "new") << "the next version";
  fs::rename(temp / "new", temp / "install/VaultiqMain");
  std::map<int, std::string> found;
  ASSERT_TRUE(FindProcessesByPath(temp / "install/VaultiqMain", found));
  EXPECT_EQ(found.count(running.pid()), 1u);
}

TEST(ProcessFinderTest, AProcessThatRunsAnotherProgramByNowIsLeftAlone) {
  ScopedTempFolder temp;
  Sleeper other(temp / "other/Glance");
  ASSERT_GT(other.pid(), 0);
  const std::map<int, std::string> stale{{other.pid(), temp / "install/Glance"}};
  EXPECT_TRUE(TerminateProcesses(stale, std::chrono::seconds(1)));
  EXPECT_TRUE(other.running());
}

}  // namespace
