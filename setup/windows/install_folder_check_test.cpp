#include "setup/windows/install_folder_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;

// A file system as a test describes it.
class FakeProbe final : public FileSystemProbe {
 public:
  bool folder = true;
  std::optional<MountFacts> mount = MountFacts{kMinInstallFreeBytes + 1, false, false};
  bool creates = true;

  bool IsFolder(const std::string&) override { return folder; }
  std::optional<MountFacts> Mount(const std::string&) override { return mount; }
  bool CanCreateFiles(const std::string&) override { return creates; }
};

TEST(InstallFolderCheckTest, TheVerdictFollowsTheFolderAndItsFileSystem) {
  constexpr uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    std::string folder;
    bool is_folder;
    std::optional<MountFacts> mount;
    bool creates;
    FolderVerdict verdict;
  };
  const Case cases[] = {
      {"a good folder", "/srv/apps", true, MountFacts{200 * kMiB, false, false}, true, FolderVerdict::kUsable},
      {"50 MiB free", "/srv/apps", true, MountFacts{50 * kMiB, false, false}, true, FolderVerdict::kNoSpace},
      {"exactly 100 MiB is not more", "/srv/apps", true, MountFacts{kMinInstallFreeBytes, false, false}, true,
       FolderVerdict::kNoSpace},
      {"a read-only mount", "/media/cd", true, MountFacts{200 * kMiB, true, false}, true, FolderVerdict::kNotWritable},
      {"a noexec mount", "/media/usb", true, MountFacts{200 * kMiB, false, true}, true, FolderVerdict::kNotWritable},
      {"no file can be made", "/srv/apps", true, MountFacts{200 * kMiB, false, false}, false,
       FolderVerdict::kNotWritable},
      {"the file system does not answer", "/srv/apps", true, std::nullopt, true, FolderVerdict::kInvalid},
      {"not a folder", "/srv/file", false, MountFacts{200 * kMiB, false, false}, true, FolderVerdict::kInvalid},
      {"a relative path", "apps", true, MountFacts{200 * kMiB, false, false}, true, FolderVerdict::kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProbe probe;
    probe.folder = c.is_folder;
    probe.mount = c.mount;
    probe.creates = c.creates;
    EXPECT_EQ(CheckInstallFolder(probe, c.folder), c.verdict);
  }
  EXPECT_EQ(FolderVerdictTip(FolderVerdict::kNoSpace), std::u16string(u"STRID_MERROW_TIPS_DIR_NOSPACE"));
  EXPECT_EQ(FolderVerdictTip(FolderVerdict::kUsable), nullptr);
}

TEST(InstallFolderCheckTest, TheRealProbeLeavesNothingBehindAndReplacesNothing) {
  ScopedTempFolder temp;
  std::unique_ptr<FileSystemProbe> probe = MakeFileSystemProbe();
  // A file of the old probe's kind of name stays as it is.
  std::ofstream(temp / ".HITTEST_1.tmp") << "the user's";
  EXPECT_TRUE(probe->IsFolder(temp.path()));
  EXPECT_FALSE(probe->IsFolder(temp / ".HITTEST_1.tmp"));
  EXPECT_TRUE(probe->CanCreateFiles(temp.path()));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{".HITTEST_1.tmp"});
  EXPECT_EQ(vq::platform::read_whole_file(temp / ".HITTEST_1.tmp"), "the user's");
  const std::optional<MountFacts> mount = probe->Mount(temp.path());
  ASSERT_TRUE(mount.has_value());
  EXPECT_FALSE(mount->read_only);

  if (geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(chmod(temp.path().c_str(), 0500), 0);
    EXPECT_FALSE(probe->CanCreateFiles(temp.path()));
    chmod(temp.path().c_str(), 0700);
  }
  EXPECT_FALSE(probe->CanCreateFiles(temp / "missing"));
  EXPECT_FALSE(probe->Mount(temp / "missing").has_value());
}

}  // namespace
