#include "updateagent/cab_unpack.h"

#include <gtest/gtest.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "updateagent/testing/cab_fixtures.h"
#include "updateagent/unpack_cancel_registry.h"

namespace {

using namespace update_testing;
using vq::platform::read_whole_file;
using vq::text::from_utf8;

struct Progress {
  int cancel_id;
  unsigned int task_id;
  int percent;
};

class CabUnpackTest : public ::testing::Test {
 protected:
  std::string Cabinet(const std::vector<CabMember>& members) {
    const std::string path = temp_ / ("c" + std::to_string(++made_) + ".cab");
    EXPECT_FALSE(MakeCabinet(path, members).empty());
    return path;
  }
  bool Unpack(const std::string& cabinet, UnpackProgressCallable progress = {}) {
    if (!progress)
      progress = [this](int id, unsigned int task, int percent) { progress_.push_back({id, task, percent}); };
    return UnpackCab(from_utf8(cabinet), from_utf8(destination_), &cancel_id_, 77, progress);
  }
  bool Exists(const std::string& path) const { return ::access(path.c_str(), F_OK) == 0; }

  vq::platform::ScopedTempFolder temp_;
  std::string destination_ = temp_ / "dest/1.2.3";
  std::vector<Progress> progress_;
  int cancel_id_ = -1;
  int made_ = 0;
};

TEST_F(CabUnpackTest, EveryFileLandsBelowTheDestinationWithItsFolders) {
  const std::string cabinet =
      Cabinet({{"a.txt", "alpha"}, {"sub\\b.txt", "beta"}, {"x/y/z.txt", std::string(70000, 'z')}, {"d.txt", ""}});
  EXPECT_EQ(CountCabFiles(from_utf8(cabinet)), 4);
  ASSERT_TRUE(Unpack(cabinet));
  EXPECT_EQ(read_whole_file(destination_ + "/a.txt"), "alpha");
  EXPECT_EQ(read_whole_file(destination_ + "/sub/b.txt"), "beta");
  EXPECT_EQ(read_whole_file(destination_ + "/x/y/z.txt"), std::string(70000, 'z'));
  EXPECT_TRUE(Exists(destination_ + "/d.txt"));

  std::vector<int> percents;
  for (const Progress& p : progress_) {
    percents.push_back(p.percent);
    EXPECT_EQ(p.task_id, 77u);
    EXPECT_EQ(p.cancel_id, cancel_id_);
  }
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_FALSE(FindCancelFlag(cancel_id_));  // released at the end
}

TEST_F(CabUnpackTest, TimesAndModesComeFromTheCabinet) {
  const std::string cabinet = Cabinet({{"ro.txt", "r"}, {"run.sh", "x"}, {"plain.txt", "p"}});
  ASSERT_TRUE(SetCabinetAttributes(cabinet, "ro.txt", MSCAB_ATTRIB_RDONLY | MSCAB_ATTRIB_ARCH));
  ASSERT_TRUE(SetCabinetAttributes(cabinet, "run.sh", MSCAB_ATTRIB_EXEC));
  ASSERT_TRUE(SetCabinetAttributes(cabinet, "plain.txt", 0));
  // 2021-03-04 05:06:08, local time.
  ASSERT_TRUE(SetCabinetTime(cabinet, "ro.txt", ((2021 - 1980) << 9) | (3 << 5) | 4, (5 << 11) | (6 << 5) | 4));
  ASSERT_TRUE(Unpack(cabinet));

  std::tm local{};
  local.tm_year = 121;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 8;
  local.tm_isdst = -1;
  struct stat st {};
  ASSERT_EQ(::stat((destination_ + "/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, std::mktime(&local));
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  ASSERT_EQ(::stat((destination_ + "/run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((destination_ + "/plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // A second unpack of the same version replaces the read-only file.
  ASSERT_TRUE(Unpack(cabinet));
  EXPECT_EQ(read_whole_file(destination_ + "/ro.txt"), "r");
}

TEST_F(CabUnpackTest, NamesOutsideTheDestinationFailTheUnpack) {
  struct Case {
    const char* name;
    std::string stored;
    std::string patched;
  };
  const Case cases[] = {
      {"climbing", "xx\\evil.txt", "..\\evil.txt"},
      {"climbing with slashes", "a/xx/xx/evil", "a/../../evil"},
      {"absolute", "xevil.txt", "/evil.txt"},
      {"absolute with backslash", "xevil.txt", "\\evil.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cabinet = Cabinet({{"good.txt", "good"}, {c.stored, "evil"}});
    std::string stored = c.stored;
    for (char& ch : stored) {
      if (ch == '/')
        ch = '\\';
    }
    ASSERT_TRUE(PatchCabinetName(cabinet, stored, c.patched));
    EXPECT_FALSE(Unpack(cabinet));
    EXPECT_EQ(read_whole_file(destination_ + "/good.txt"), "good");
    EXPECT_FALSE(Exists(temp_ / "dest/evil.txt"));
    EXPECT_FALSE(Exists(temp_ / "evil.txt"));
    EXPECT_FALSE(Exists("/evil.txt"));
  }
}

TEST_F(CabUnpackTest, ALinkInsideTheDestinationIsNeverFollowed) {
  ASSERT_TRUE(vq::platform::create_folders(destination_));
  ::mkdir((temp_ / "outside").c_str(), 0700);
  ASSERT_EQ(::symlink((temp_ / "outside").c_str(), (destination_ + "/link").c_str()), 0);
  ASSERT_EQ(::symlink((temp_ / "outside/target.txt").c_str(), (destination_ + "/file.txt").c_str()), 0);
  EXPECT_FALSE(Unpack(Cabinet({{"link/x.txt", "through a link"}})));
  EXPECT_FALSE(Exists(temp_ / "outside/x.txt"));
  // A link standing where a file goes is replaced, its target untouched.
  EXPECT_TRUE(Unpack(Cabinet({{"file.txt", "new"}})));
  EXPECT_FALSE(Exists(temp_ / "outside/target.txt"));
  EXPECT_EQ(read_whole_file(destination_ + "/file.txt"), "new");
}

TEST_F(CabUnpackTest, ACancelBetweenFilesStopsTheUnpackAndKeepsWhatWasWritten) {
  const std::string cabinet = Cabinet({{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}});
  int calls = 0;
  EXPECT_FALSE(Unpack(cabinet, [&calls](int id, unsigned int, int) {
    // 0, the first file's 33, then the second file's 66 as it starts.
    if (++calls == 3)
      CancelUnpack(id);
  }));
  EXPECT_EQ(read_whole_file(destination_ + "/1.txt"), "one");
  EXPECT_FALSE(Exists(destination_ + "/2.txt"));
  EXPECT_FALSE(Exists(destination_ + "/3.txt"));
}

TEST_F(CabUnpackTest, CabinetsThatCannotBeUnpacked) {
  const std::string corrupt = Cabinet({{"big.txt", std::string(100000, 'q')}});
  ASSERT_TRUE(FlipByteFromEnd(corrupt, 40));
  const std::string empty = temp_ / "empty.cab";
  std::string header(36, '\0');
  header.replace(0, 4, "MSCF");
  header[8] = 36;   // cabinet size
  header[16] = 36;  // file entries
  header[24] = 3;
  header[25] = 1;
  ASSERT_TRUE(WriteFileText(empty, header));
  const std::string junk = temp_ / "junk.cab";
  ASSERT_TRUE(WriteFileText(junk, "this is no cabinet"));
  EXPECT_FALSE(Unpack(corrupt));
  EXPECT_FALSE(Unpack(junk));
  EXPECT_EQ(CountCabFiles(from_utf8(junk)), -1);
  EXPECT_FALSE(Unpack(temp_ / "missing.cab"));
  progress_.clear();
  EXPECT_EQ(CountCabFiles(from_utf8(empty)), 0);
  EXPECT_TRUE(Unpack(empty));
  ASSERT_EQ(progress_.size(), 1u);
  EXPECT_EQ(progress_[0].percent, 0);
}

TEST(CabMemberPath, NamesAreSplitAtBothSeparatorsAndMayNotClimb) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"a.txt", "a.txt"},       {"a\\b\\c.txt", "a/b/c.txt"}, {"a/./b//c", "a/b/c"}, {"..\\x", std::nullopt},
      {"a/../b", std::nullopt}, {"/x", std::nullopt},         {"\\x", std::nullopt}, {"", std::nullopt},
      {".\\.", std::nullopt},   {"..x\\y..", "..x/y.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CabMemberPath(c.name), c.path);
  }
}

}  // namespace
