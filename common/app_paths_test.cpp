#include "common/app_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::text::from_utf8;

TEST(AppPaths, PathJoinTable) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* joined;
  };
  const Case cases[] = {
      {u"/home/u/.local/share/Vaultiq", u"Cache\\Glance\\Preview",
       u"/home/u/.local/share/Vaultiq/Cache/Glance/Preview"},
      {u"/data", u"\\\\lead", u"/data/lead"},
      {u"/data/", u"/a//b/", u"/data/a/b/"},
      {u"/data/x", u"..\\y", u"/data/y"},
      {u"/data", u"../../../etc", u"/etc"},
      {u"/data", u"./a/.", u"/data/a"},
      {u"", u"a\\b", u"a/b"},
      {u"/data", u"", u"/data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name));
    EXPECT_EQ(PathJoin(c.folder, c.name), c.joined);
  }
}

TEST(AppPaths, ParentFolderTable) {
  struct Case {
    const char16_t* path;
    const char16_t* parent;
  };
  const Case cases[] = {{u"/a/b/c.txt", u"/a/b"}, {u"C:\\Users\\Ann\\a.jpg", u"C:/Users/Ann"},
                        {u"/a/b/", u"/a"},        {u"/a", u"/"},
                        {u"name", u""},           {u"", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.path));
    EXPECT_EQ(GetParentFolder(c.path), c.parent);
  }
}

TEST(AppPaths, UserDataFolderIsCreatedAndAcceptsEitherSeparator) {
  ScopedTempFolder temp;
  setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
  std::u16string folder = GetUserDataFolder();
  EXPECT_EQ(folder, from_utf8(temp / "Vaultiq"));
  struct stat st {};
  ASSERT_EQ(stat((temp / "Vaultiq").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetUserDataFolder(u"Cache/Glance/Preview"), GetUserDataFolder(u"Cache\\Glance\\Preview"));
  EXPECT_EQ(GetPreviewCacheFolder(), from_utf8(temp / "Vaultiq/Cache/Glance/Preview"));
  EXPECT_NE(stat((temp / "Vaultiq/Cache").c_str(), &st), 0);  // not created
}

TEST(AppPaths, ProgramFolderFiles) {
  std::u16string folder = from_utf8(vq::platform::program_folder());
  EXPECT_EQ(GetProgramFilePath(), folder);
  EXPECT_EQ(GetProgramFolderFile(u"libKr.so"), folder + u"/libKr.so");
  EXPECT_EQ(GetMainExePath(), folder + u"/VaultiqMain");
}

TEST(AppPaths, FileVersionTexts) {
  ScopedTempFolder temp;
  std::ofstream(temp / "plain.txt") << "no version here";
  int numbers[4] = {-1, -1, -1, -1};
  EXPECT_EQ(GetFileVersionString(from_utf8(temp / "plain.txt"), &numbers[0], &numbers[1], &numbers[2], &numbers[3]),
            u"0.0.0.0");
  EXPECT_EQ(numbers[0], 0);
  EXPECT_EQ(GetFileVersionString(from_utf8(temp / "missing")), u"");
  EXPECT_EQ(GetFileVersionString(u""), u"");
  // This test binary is stamped like every product binary.
  std::u16string own = GetOwnFileVersion();
  EXPECT_EQ(own, GetFileVersionString(GetProgramFilePath(u"vq_common_test"), &numbers[0]));
  EXPECT_NE(own, u"0.0.0.0");
  EXPECT_EQ(own.substr(0, own.find(u'.')), vq::text::widen_ascii(std::to_string(numbers[0])));
}

TEST(AppPaths, OsVersionTextHasThreeNumbers) {
  std::u16string text = GetOsVersionText();
  EXPECT_EQ(std::count(text.begin(), text.end(), u'.'), 2);
  EXPECT_EQ(text.find_first_not_of(u"0123456789."), std::u16string::npos);
  EXPECT_NE(text, u"0.0.0");
}

}  // namespace
