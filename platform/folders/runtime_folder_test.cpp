#include "platform/folders/runtime_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp_.path().c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    mkdir(session_.c_str(), 0700);
    mkdir(loose_.c_str(), 0755);
    chmod(loose_.c_str(), 0755);
  }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  ScopedTempFolder temp_;
  std::string session_ = temp_ / "session";
  std::string loose_ = temp_ / "loose";
  std::string fallback_ = temp_ / ".cache/Vaultiq/run";
};

TEST_F(RuntimeFolderTest, SessionFolderWhenItIsPrivateElseTheCache) {
  struct Case {
    const char* name;
    const char* variable;  // null: unset
    std::string expected;
  };
  const Case cases[] = {
      {"private session folder", session_.c_str(), session_ + "/vaultiq"},
      {"unset", nullptr, fallback_},
      {"relative", "session", fallback_},
      {"readable by others", loose_.c_str(), fallback_},
      {"missing", (temp_ / "missing").c_str(), fallback_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.variable)
      setenv("XDG_RUNTIME_DIR", c.variable, 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(user_runtime_folder(), c.expected);
    EXPECT_EQ(mode_of(c.expected), 0700u);
  }
}

TEST_F(RuntimeFolderTest, SubfoldersArePrivateAndPlainNamesOnly) {
  setenv("XDG_RUNTIME_DIR", session_.c_str(), 1);
  const std::string windows = user_runtime_subfolder("windows");
  EXPECT_EQ(windows, session_ + "/vaultiq/windows");
  EXPECT_EQ(mode_of(windows), 0700u);
  for (const char* bad : {"", ".", "..", "../escape", "a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(user_runtime_subfolder(bad), "");
  }
  EXPECT_EQ(mode_of(session_ + "/escape"), 0u);
}

TEST_F(RuntimeFolderTest, ALooseFolderOfOursIsTightenedAndALinkRefused) {
  setenv("XDG_RUNTIME_DIR", session_.c_str(), 1);
  mkdir((session_ + "/vaultiq").c_str(), 0777);
  chmod((session_ + "/vaultiq").c_str(), 0777);
  EXPECT_EQ(user_runtime_folder(), session_ + "/vaultiq");
  EXPECT_EQ(mode_of(session_ + "/vaultiq"), 0700u);

  ASSERT_EQ(symlink(loose_.c_str(), (session_ + "/vaultiq/shm").c_str()), 0);
  EXPECT_EQ(user_runtime_subfolder("shm"), "");
}

}  // namespace
}  // namespace vq::platform
