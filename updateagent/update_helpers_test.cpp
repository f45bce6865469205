#include "updateagent/update_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/text_utils.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "updateagent/testing/cab_fixtures.h"

namespace {

using namespace update_helpers;
using vq::text::from_utf8;

TEST(FileMd5Hex, DigestsEveryByteOfFilesOfAnySize) {
  vq::platform::ScopedTempFolder temp;
  std::string large(200 * 1024 + 7, '\0');
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<char>(i * 31 + 7);
  ASSERT_TRUE(update_testing::WriteFileText(temp / "abc", "abc"));
  ASSERT_TRUE(update_testing::WriteFileText(temp / "large", large));
  EXPECT_EQ(FileMd5Hex(from_utf8(temp / "abc")), u"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(FileMd5Hex(from_utf8(temp / "large")), from_utf8(Md5HexString(large.data(), large.size())));
}

TEST(FileMd5Hex, GivesNothingForWhatIsNoReadableFile) {
  vq::platform::ScopedTempFolder temp;
  ASSERT_TRUE(update_testing::WriteFileText(temp / "empty", ""));
  ASSERT_TRUE(update_testing::WriteFileText(temp / "locked", "secret"));
  ::chmod((temp / "locked").c_str(), 0);
  ::mkdir((temp / "folder").c_str(), 0700);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"empty file", temp / "empty"},
      {"missing file", temp / "missing"},
      {"folder", temp / "folder"},
      {"unreadable file", ::geteuid() == 0 ? temp / "missing" : temp / "locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(FileMd5Hex(from_utf8(c.path)).empty());
  }
}

TEST(UpdateFolders, SuiteFolderFromTheSettingOrTheProgramsPlace) {
  struct Case {
    const char* name;
    std::u16string setting;
    std::u16string program;
    std::u16string suite;
  };
  const Case cases[] = {
      {"setting wins", u"/opt/suite", u"/opt/Wardline", u"/opt/suite"},
      {"in the suite folder", u"", u"/opt/Wardline", u"/opt/Wardline"},
      {"in its manager folder", u"", u"/opt/Wardline/SoftMgr", u"/opt/Wardline"},
      {"in its tool folder", u"", u"/opt/Wardline/x/Tools", u"/opt/Wardline"},
      {"in any folder of the suite", u"", u"/opt/Wardline/bin", u"/opt/Wardline"},
      {"elsewhere", u"", u"/usr/lib/vaultiq", u""},
      {"names compare with case", u"", u"/opt/wardline", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeriveSuiteFolder(c.setting, c.program), c.suite);
  }
}

TEST(UpdateFolders, JoiningPutsOneSlashBetween) {
  EXPECT_EQ(JoinFolder(u"/a", u"b\\c.so"), u"/a/b/c.so");
  EXPECT_EQ(JoinFolder(u"/a/", u"/b"), u"/a/b");
  EXPECT_EQ(JoinFolder(u"/a", u""), u"/a");
  EXPECT_EQ(JoinFolder(u"", u"b"), u"b");
}

TEST(UpdateFolders, HostAndModuleFoldersAndTheLocator) {
  const std::u16string program = from_utf8(vq::platform::program_folder());
  EXPECT_EQ(GetHostProgramFolderPath(u"x"), program + u"/x");
  // The agent's code is linked into this test program.
  EXPECT_EQ(GetModuleFolderPath(), program);
  EXPECT_EQ(LocateMakerDll(u"libZelNetBase.so"), program + u"/libZelNetBase.so");
  // Found nowhere: the suite-folder candidate, existing or not.
  EXPECT_EQ(LocateMakerDll(u"libNoSuch.so"), GetSuiteFolder(u"libNoSuch.so"));
}

}  // namespace
