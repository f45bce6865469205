#include "zuruva/core/skin_path.h"

#include <gtest/gtest.h>

#include <string>

namespace zuruva {
namespace {

TEST(SkinPathTest, ArchivePathsFoldSeparatorsDotsAndParents) {
  struct Case {
    const char* name;
    const char16_t* path;
    std::u16string expected;
  } cases[] = {
      {"parent of one segment", u"a/b/../c", u"a/c"},
      {"two parents", u"a/b/c/../../d", u"a/d"},
      {"parent of the first segment", u"x/../y", u"y"},
      {"leading and doubled separators, dot", u"/a//./b", u"a/b"},
      {"backslashes", u"resources\\lang\\en-US\\gdstrings.ini", u"resources/lang/en-US/gdstrings.ini"},
      {"dots inside names stay", u"a/..b/c./d", u"a/..b/c./d"},
      {"a trailing .. is kept", u"a/b/..", u"a/b/.."},
      {"climbing above the root stays visible", u"../a", u"../a"},
      {"a kept .. is not folded by the next", u"../../a", u"../../a"},
      {"theme-relative image", u"resources\\themes\\en-US\\default\\../../image/a.svg",
       u"resources/themes/image/a.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormalizeZipPath(c.path), c.expected);
  }
  EXPECT_EQ(NormalizeZipPath(nullptr), u"");
}

TEST(SkinPathTest, ArchiveKeysRefuseEmptyClimbingAndOverlongPaths) {
  EXPECT_EQ(ArchiveKey(u"\\A\\b.png"), "A/b.png");
  EXPECT_EQ(ArchiveKey(u"../secret"), "");
  EXPECT_EQ(ArchiveKey(u"a/../../secret"), "");
  EXPECT_EQ(ArchiveKey(u"//"), "");
  const std::u16string name255(255, u'n');
  const std::u16string name256(256, u'n');
  EXPECT_EQ(ArchiveKey(name255.c_str()).size(), 255u);
  EXPECT_EQ(ArchiveKey(name256.c_str()), "") << "names of 256 bytes or more are never found";
  const std::u16string wide(128, u'名');  // three UTF-8 bytes each
  EXPECT_EQ(ArchiveKey(wide.c_str()), "");
}

TEST(SkinPathTest, DiskPathsUseSlashesAndCollapseDoubles) {
  EXPECT_EQ(NormalizeFilePath(u"\\\\skins\\a//b\\\\c.png"), u"/skins/a/b/c.png");
  EXPECT_EQ(DiskPath(u"rel\\dir/x.xml"), "rel/dir/x.xml");
  EXPECT_EQ(NormalizeFilePath(nullptr), u"");
}

TEST(SkinPathTest, DirectoriesJoinWithOneSeparatorAndEndInOne) {
  struct Case {
    const char* name;
    std::u16string root;
    std::u16string folder;
    std::u16string expected;
  } cases[] = {
      {"designed form", u"resources\\", u"themes\\en-US\\default", u"resources\\themes\\en-US\\default\\"},
      {"root without separator", u"resources", u"lang\\en-US", u"resources\\lang\\en-US\\"},
      {"slashes are kept", u"/skin/resources/", u"lang/en-US/", u"/skin/resources/lang/en-US/"},
      {"empty root stays relative", u"", u"lang\\en-US", u"lang\\en-US\\"},
      {"empty folder", u"resources\\", u"", u"resources\\"},
      {"both empty", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinSkinDir(c.root, c.folder), c.expected);
  }
}

}  // namespace
}  // namespace zuruva
