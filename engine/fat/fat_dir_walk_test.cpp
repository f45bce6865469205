// The directory walk over hand-built volumes: which entries become records,
// in which order, and how damaged trees are kept from looping.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/fat/fat_dir_walk.h"
#include "engine/fat/fat_image_test_support.h"
#include "engine/fat/fat_recover.h"
#include "engine/fat/fat_scan_test_support.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using testing::count_of;
using testing::FakeHost;
using testing::inserted_names;
using testing::TestController;
using testing::TestFatImage;

std::vector<std::u16string> scan_names(FakeHost& host, TestFatImage& image, int kind,
                                       std::shared_ptr<tagFolderInfo>* root_out = nullptr) {
  auto volume = testing::open_fat_image(image.write("walk.img"), kind);
  EXPECT_TRUE(volume);
  if (!volume)
    return {};
  TestController ctl;
  volume->set_controllers(&ctl, &ctl);
  std::shared_ptr<tagFolderInfo> root;
  EXPECT_TRUE(volume->scan(&root, nullptr));
  if (root_out)
    *root_out = root;
  return inserted_names(host);
}

TEST(FatDirWalk, EntriesBecomeRecordsByTheEntryRules) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat16, 8192);
  testing::TestDir root = image.root();
  root.entry("VOLUME     ", kFatAttrVolumeLabel, 0, 0);
  // A long-name run cut off by an entry that is no candidate is dropped.
  root.long_entry(u"lost name.txt", "LOSTNA~1TXT", 0x20, 0, 0).attributes = 0x40;
  root.entry("AFTER   TXT", 0x20, 0, 0);
  root.entry(
      "\xE5"
      "ELETED TXT",
      0x20, 0, 0);
  root.entry("BADCASE TXT", 0x20, 0, 0).case_flags = 0x04;
  root.entry("BAD?    TXT", 0x20, 0, 0);
  root.entry("HUGE    BIN", 0x20, 0, 0x80000001);
  root.entry("EDGE    BIN", 0x20, 0, 0x80000000);
  root.entry("SUB        ", kFatAttrDirectory, 10, 0);
  root.skip(1);  // a never-used entry (first byte 0) does not end the directory
  root.entry("LATER   TXT", 0x20, 0, 0);
  // The long name's entries run from the end of the first sector into the
  // second.
  root.skip(14 - root.next());
  root.long_entry(u"Straddling long name across sectors.txt", "STRADD~1TXT", 0x20, 0, 0);
  testing::TestDir sub = image.dir(10);
  image.chain({10});
  sub.entry(".          ", kFatAttrDirectory, 10, 0);
  sub.entry("..         ", kFatAttrDirectory, 0, 0);
  sub.entry("INNER   TXT", 0x20, 0, 0);

  std::vector<std::u16string> names = scan_names(host, image, fs_kind_fat16);
  std::vector<std::u16string> expected = {u"AFTER.TXT",
                                          u"#ELETED.TXT",
                                          u"EDGE.BIN",
                                          u"SUB",
                                          u"INNER.TXT",
                                          u"LATER.TXT",
                                          u"Straddling long name across sectors.txt"};
  EXPECT_EQ(names, expected);
  auto deleted = std::find_if(host.records.begin(), host.records.end(),
                              [](const testing::Record& r) { return r.name == u"#ELETED.TXT"; });
  ASSERT_NE(deleted, host.records.end());
  EXPECT_TRUE(deleted->deleted);
  EXPECT_EQ(deleted->modify_time, u"2017/01/01 15:31:58");
}

TEST(FatDirWalk, ReportsEachSubfolderContentRightAfterIt) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat32, 70000);
  testing::TestDir root = image.root();
  root.entry("A          ", kFatAttrDirectory, 10, 0);
  root.entry("Z       TXT", 0x20, 0, 0);
  image.chain({10});
  testing::TestDir a = image.dir(10);
  a.entry("A1      TXT", 0x20, 0, 0);
  a.entry("B          ", kFatAttrDirectory, 11, 0);
  a.entry("A2      TXT", 0x20, 0, 0);
  image.chain({11});
  image.dir(11).entry("B1      TXT", 0x20, 0, 0);
  std::vector<std::u16string> expected = {u"A", u"A1.TXT", u"B", u"B1.TXT", u"A2.TXT", u"Z.TXT"};
  EXPECT_EQ(scan_names(host, image, fs_kind_fat32), expected);
}

TEST(FatDirWalk, DamagedTreesNeitherLoopNorRepeat) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat16, 8192);
  uint32_t far = static_cast<uint32_t>(image.cluster_count() + 2);
  testing::TestDir root = image.root();
  // Two live entries for one folder: its content is read once.
  root.entry("ONE        ", kFatAttrDirectory, 10, 0);
  root.entry("TWO        ", kFatAttrDirectory, 10, 0);
  image.chain({10});
  testing::TestDir shared = image.dir(10);
  shared.entry(".          ", kFatAttrDirectory, 10, 0);
  shared.entry("X       TXT", 0x20, 0, 0);
  // A deleted folder that is its own parent is shown, not entered.
  shared.entry(
      "\xE5"
      "OOP       ",
      kFatAttrDirectory, 10, 0);
  // A live folder pointing back at a parent whose first sector names
  // nothing (so it was never marked as read).
  root.entry("Q          ", kFatAttrDirectory, 12, 0);
  image.chain({12, 13});
  image.dir(13).entry("BACK       ", kFatAttrDirectory, 12, 0);
  // Clusters past the end of the volume.
  root.entry("FAR     BIN", 0x20, far, 100);
  root.entry("FARDIR     ", kFatAttrDirectory, far + 3, 0);

  std::shared_ptr<tagFolderInfo> tree;
  std::vector<std::u16string> names = scan_names(host, image, fs_kind_fat16, &tree);
  for (const char16_t* once : {u"ONE", u"TWO", u"X.TXT", u"#OOP", u"Q", u"BACK", u"FAR.BIN", u"FARDIR"}) {
    SCOPED_TRACE(vq::text::to_utf8(once));
    EXPECT_EQ(count_of(names, once), 1);
  }
  std::shared_ptr<tagFileInfo> far_file;
  ASSERT_TRUE(find_child(tree, std::make_shared<std::u16string>(u"FAR.BIN"), false, find_files, &far_file, nullptr));
  EXPECT_TRUE(far_file->runs.empty());
}

TEST(FatDirWalk, DeletedFolderSectorsAreReadOnlyWhenTheyStillLookLikeEntries) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat16, 8192);
  testing::TestDir root = image.root();
  root.entry(
      "\xE5"
      "ONE       ",
      kFatAttrDirectory, 20, 0);
  root.entry(
      "\xE5"
      "EUSED     ",
      kFatAttrDirectory, 21, 0);
  testing::TestDir gone = image.dir(20);
  gone.entry(".          ", kFatAttrDirectory, 20, 0);
  gone.entry(
      "\xE5"
      "OTE    TXT",
      0x20, 30, 10);
  // Reused by file data: one implausible entry spoils the whole sector.
  std::memset(image.cluster(21), 'x', 512);
  std::memcpy(image.cluster(21), "REAL    TXT", 11);
  std::vector<std::u16string> names = scan_names(host, image, fs_kind_fat16);
  std::vector<std::u16string> expected = {u"#ONE", u"#OTE.TXT", u"#EUSED"};
  EXPECT_EQ(names, expected);
  for (const testing::Record& r : host.records)
    EXPECT_TRUE(r.deleted);
}

TEST(FatDirWalk, Fat32FirstClusterTakesTheHighWordAlsoWhenDeleted) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat32, 70000);
  ASSERT_GT(image.cluster_count(), 0x10010u);
  image.root().entry(
      "\xE5"
      "IGH    BIN",
      0x20, 0x10005, 600);
  std::memset(image.cluster(5), 'w', 1024);
  std::memset(image.cluster(0x10005), 'r', 512);
  std::memset(image.cluster(0x10006), 's', 512);
  auto volume = testing::open_fat_image(image.write("high.img"), fs_kind_fat32);
  ASSERT_TRUE(volume);
  TestController ctl;
  volume->set_controllers(&ctl, &ctl);
  std::shared_ptr<tagFolderInfo> root;
  ASSERT_TRUE(volume->scan(&root, nullptr));
  std::shared_ptr<tagFileInfo> file;
  ASSERT_TRUE(find_child(root, std::make_shared<std::u16string>(u"#IGH.BIN"), false, find_files, &file, nullptr));
  std::string out = testing::temp_dir() + "/high.bin";
  int error = -1;
  ASSERT_TRUE(volume->recover_file(file, vq::text::from_utf8(out).c_str(), &error));
  EXPECT_EQ(error, 0);
  // A deleted file is read contiguously from its first cluster.
  EXPECT_EQ(testing::read_file(out), std::string(512, 'r') + std::string(88, 's'));
}

TEST(FatDirWalk, ReadsNeverLeaveTheVolume) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat16, 8192);
  uint32_t last = static_cast<uint32_t>(image.cluster_count() + 1);
  // A deleted file in the last cluster claiming four: read contiguously it
  // would run into whatever follows the volume on the disk.
  testing::TestDir root_dir = image.root();
  root_dir.entry(
      "\xE5"
      "AST    BIN",
      0x20, last, 4 * 512);
  root_dir.entry("INSIDE  BIN", 0x20, last, 512);
  std::memset(image.cluster(last), 'v', 512);
  std::string path = image.write("edge.img");
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::string next_partition(8192, 'Z');
    ASSERT_EQ(::write(fd, next_partition.data(), next_partition.size()), 8192);
    ::close(fd);
  }
  auto volume = testing::open_fat_image(path, fs_kind_fat16);
  ASSERT_TRUE(volume);
  std::shared_ptr<tagFolderInfo> root;
  ASSERT_TRUE(volume->scan(&root, nullptr));
  struct Case {
    const char16_t* name;
    bool ok;
  } cases[] = {{u"#AST.BIN", false}, {u"INSIDE.BIN", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name));
    std::shared_ptr<tagFileInfo> file;
    ASSERT_TRUE(find_child(root, std::make_shared<std::u16string>(c.name), false, find_files, &file, nullptr));
    std::string out = testing::temp_dir() + "/edge.bin";
    int error = 0;
    EXPECT_EQ(volume->recover_file(file, vq::text::from_utf8(out).c_str(), &error), c.ok);
    EXPECT_EQ(testing::read_file(out).find('Z'), std::string::npos);
    if (!c.ok) {
      EXPECT_NE(error, 0);
    }
  }
}

TEST(FatDirWalk, AnUntrustedGeometryAbortsTheScanAsAnUnreadableFat) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat32, 8192);
  store_le32(image.bytes().data() + 44, 0);  // no root cluster
  auto volume = testing::open_fat_image(image.write("noroot.img"), fs_kind_fat32);
  ASSERT_TRUE(volume);
  TestController ctl;
  volume->set_controllers(&ctl, &ctl);
  std::shared_ptr<tagFolderInfo> root;
  EXPECT_TRUE(volume->scan(&root, nullptr));
  EXPECT_EQ(host.host_errors(), std::vector<int>{5});
  EXPECT_EQ(host.notify_codes(), (std::vector<int>{smart_scan_start, smart_scan_abort}));
  EXPECT_FALSE(volume->verify_root(512));
}

TEST(FatDirWalk, DeepTreesAreWalkedWithoutRecursionUpToTheDepthLimit) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  TestFatImage image(fs_kind_fat16, 8192);
  const uint32_t depth = 1500;
  image.root().entry("D          ", kFatAttrDirectory, 10, 0);
  for (uint32_t i = 0; i < depth; ++i) {
    image.chain({10 + i});
    image.dir(10 + i).entry("D          ", kFatAttrDirectory, 11 + i, 0);
  }
  image.chain({10 + depth});
  image.dir(10 + depth).entry("LEAF    TXT", 0x20, 0, 0);
  auto volume = testing::open_fat_image(image.write("deep.img"), fs_kind_fat16);
  ASSERT_TRUE(volume);
  std::shared_ptr<tagFolderInfo> root;
  ASSERT_TRUE(volume->scan(&root, nullptr));
  std::vector<std::u16string> names = inserted_names(host);
  EXPECT_EQ(count_of(names, u"D"), static_cast<int>(depth + 1));
  EXPECT_EQ(names.back(), u"LEAF.TXT");

  // With a lower limit the folders at the limit are shown but not read.
  host.clear();
  auto parsed = parse_fat_geometry(fs_kind_fat16, *volume->boot());
  ASSERT_TRUE(parsed.ok());
  int fd = volume->scan_fd();
  auto fat = read_first_fat(fd, *parsed, 0, volume->readable_bytes());
  ASSERT_TRUE(fat.ok());
  fat_walk_context context{volume.get(), fd, &*parsed, fat->get(), nullptr, nullptr};
  context.max_depth = 3;
  fat_dir_reader reader(context);
  auto top = std::make_shared<tagFatFolderInfoEx>();
  walk_fat_folder(context, reader, top, fat_root_cursor(context, reader), false);
  EXPECT_EQ(inserted_names(host), std::vector<std::u16string>(3, u"D"));
}

}  // namespace
}  // namespace kr
