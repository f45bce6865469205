#include "mainapp/foundation/path_sanitiser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::text::from_utf8;
using vq::text::to_utf8;

struct Case {
  const char16_t* input;
  const char16_t* output;
};

TEST(SanitizeRecoveryPath, WindowsNameRules) {
  const Case cases[] = {
      {u"", u""},
      {u"a<<>>b.txt", u"a_b.txt"},
      {u"x:y", u"x_y"},
      {u"C:\\a:b\\c?d.txt", u"C_/a_b/c_d.txt"},  // no drive prefix is kept
      {u"q\"|*?.doc", u"q_.doc"},
      {u"\x01"
       u"a\x7F"
       u"b\x1F",
       u"_a_b_"},
      {u"   ", u"unnamed"},
      {u".", u"unnamed"},
      {u"..", u"unnamed"},
      {u"...", u"unnamed"},
      {u"con.txt", u"con_.txt"},
      {u"LPT1", u"LPT1_"},
      {u"NUL.tar.gz", u"NUL_.tar.gz"},
      {u"CONIN$", u"CONIN$_"},
      {u"com0.log", u"com0_.log"},
      {u"COM10", u"COM10"},
      {u"console.txt", u"console.txt"},
      {u"aux.", u"aux_"},
      {u"name.", u"name"},
      {u" name.txt ", u"name.txt"},
      {u"dir//sub\\", u"dir/sub"},
      {u"a/b", u"a/b"},
      {u".hidden", u".hidden"},
      {u"\u4E2D\u6587.jpg", u"\u4E2D\u6587.jpg"},
      {u". .", u"unnamed"},
      {u"a. .", u"a"},
      {u"a . . ", u"a"},
      {u"COM\u00B9", u"COM\u00B9_"},
      {u"com\u00B2.txt", u"com\u00B2_.txt"},
      {u"LPT\u00B3", u"LPT\u00B3_"},
      {u"COM\u2074", u"COM\u2074"},  // only the superscripts 1-3 are reserved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.input));
    EXPECT_EQ(SanitizeRecoveryPath(c.input), c.output);
  }
}

TEST(SanitizeRecoveryPath, NothingFromTheMediumLeavesTheDestination) {
  const Case cases[] = {
      {u"../../etc/passwd", u"unnamed/unnamed/etc/passwd"},
      {u"..\\..\\x", u"unnamed/unnamed/x"},
      {u"/abs/path", u"abs/path"},
      {u"\\\\server\\share\\f", u"server/share/f"},
      {u"C:\\Windows\\win.ini", u"C_/Windows/win.ini"},
      {u"a/./b/../c", u"a/unnamed/b/unnamed/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.input));
    std::u16string cleaned = SanitizeRecoveryPath(c.input);
    EXPECT_EQ(cleaned, c.output);
    EXPECT_EQ(JoinRecoveryPath(u"/dest", c.input), u"/dest/" + cleaned);
    EXPECT_TRUE(IsPathUnderFolder(u"/dest", u"/dest/" + cleaned));
  }
  EXPECT_EQ(JoinRecoveryPath(u"/dest/", u"a"), u"/dest/a");
  EXPECT_EQ(JoinRecoveryPath(u"/dest", u""), u"");
  EXPECT_EQ(JoinRecoveryPath(u"", u"a"), u"");
}

// Names longer than a Linux file system takes are cut to 255 bytes of UTF-8
// with their extension kept, and a file of the cut name can be created.
TEST(SanitizeRecoveryPath, LongNamesAreCutToWhatTheFileSystemTakes) {
  struct Long {
    const char* name;
    std::u16string input;
    std::u16string output;
  };
  const std::u16string smile = u"\U0001F600";
  std::u16string smiles;
  for (int i = 0; i < 70; ++i)
    smiles += smile;
  const Long cases[] = {
      {"4096 characters", std::u16string(4096, u'x'), std::u16string(255, u'x')},
      {"extension kept", std::u16string(300, u'y') + u".jpg", std::u16string(251, u'y') + u".jpg"},
      {"three-byte characters", std::u16string(100, u'\u4E2D') + u".txt", std::u16string(83, u'\u4E2D') + u".txt"},
      {"pairs never split", smiles, smiles.substr(0, 2 * 63)},
      {"long extension is part of the name", u"a." + std::u16string(300, u'b'), u"a." + std::u16string(253, u'b')},
      {"cut ends in a blank", std::u16string(254, u'a') + u" " + std::u16string(10, u'b'), std::u16string(254, u'a')},
      {"exactly 255 bytes", std::u16string(251, u'z') + u".bin", std::u16string(251, u'z') + u".bin"},
  };
  vq::platform::ScopedTempFolder temp;
  for (const Long& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string cleaned = SanitizeRecoveryPath(u"dir/" + c.input);
    EXPECT_EQ(cleaned, u"dir/" + c.output);
    EXPECT_EQ(SanitizeRecoveryName(c.input), c.output);
    EXPECT_TRUE(CanCreateFile(from_utf8(temp.path()) + u"/" + c.output));
  }
}

TEST(SanitizeRecoveryName, OneNameIsAlwaysOnePiece) {
  const Case cases[] = {
      {u"a/b", u"a_b"}, {u"x\\y:z", u"x_y_z"},     {u"..", u"unnamed"},    {u"", u"unnamed"},
      {u"/", u"_"},     {u"prn.txt", u"prn_.txt"}, {u"ok.txt", u"ok.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.input));
    EXPECT_EQ(SanitizeRecoveryName(c.input), c.output);
  }
}

TEST(IsPathUnderFolder, LexicalContainment) {
  struct Containment {
    const char16_t* folder;
    const char16_t* path;
    bool under;
  };
  const Containment cases[] = {
      {u"/dest", u"/dest/a", true},
      {u"/dest", u"/dest", false},
      {u"/dest", u"/destination/a", false},
      {u"/dest", u"/dest/../etc", false},
      {u"/dest/", u"/dest/a/b/", true},
      {u"/dest", u"/dest/a/../../x", false},
      {u"/", u"/a", true},
      {u"", u"/a", false},
  };
  for (const Containment& c : cases) {
    SCOPED_TRACE(to_utf8(c.path));
    EXPECT_EQ(IsPathUnderFolder(c.folder, c.path), c.under);
  }
}

// Relative paths are taken from the current folder, so ".." above their
// start counts.
TEST(IsPathUnderFolder, RelativePathsStartAtTheCurrentFolder) {
  struct Containment {
    const char16_t* folder;
    const char16_t* path;
    bool under;
  };
  const Containment cases[] = {
      {u"d", u"d/x", true},      {u"d", u"./d/../d/x", true},
      {u"d", u"../d/x", false},  {u"sub/d", u"sub/d/../../../sub/d/x", false},
      {u"d", u"../b/d/x", true},  // the current folder is .../a/b
      {u"../b/d", u"d/x", true},
  };
  vq::platform::ScopedTempFolder temp;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::create_directories(temp / "a/b");
  std::filesystem::current_path(temp / "a/b");
  for (const Containment& c : cases) {
    SCOPED_TRACE(to_utf8(c.folder) + " " + to_utf8(c.path));
    EXPECT_EQ(IsPathUnderFolder(c.folder, c.path), c.under);
  }
  std::filesystem::current_path(before);
}

TEST(CanCreateFile, ProbesWithoutLeavingAFile) {
  vq::platform::ScopedTempFolder temp;
  std::ofstream(temp / "a.txt") << "data";
  EXPECT_FALSE(CanCreateFile(from_utf8(temp / "a.txt")));
  EXPECT_TRUE(CanCreateFile(from_utf8(temp / "b.txt")));
  EXPECT_FALSE(CanCreateFile(from_utf8(temp.path())));
  EXPECT_FALSE(CanCreateFile(from_utf8(temp / "missing/c.txt")));
  EXPECT_FALSE(CanCreateFile(u""));
  struct stat st {};
  EXPECT_NE(stat((temp / "b.txt").c_str(), &st), 0);
  ASSERT_EQ(stat((temp / "a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);
}

}  // namespace
