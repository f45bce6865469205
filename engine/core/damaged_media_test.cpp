// Damaged media: each fixture volume is scanned, queried and recovered from
// again and again with metadata bytes overwritten by a fixed-seed generator.
// Nothing may crash, hang or read outside its buffers (the sanitizers watch);
// what the engine reports is not checked there. Then media with unreadable
// stretches - an image cut short, bad sectors (reads failing in a chosen
// range, failing_reads) - where what lies outside the stretch must all be
// listed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "engine/core/le.h"
#include "engine/core/volume_handle.h"
#include "engine/deep/failing_reads_test_support.h"
#include "engine/exfat/exfat_test_support.h"
#include "engine/fat/fat_image_test_support.h"
#include "engine/ntfs/ntfs_records.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

// Sectors worth damaging: the volume's start (boot sector, FATs, root
// directory) and every NTFS FILE or index block anywhere.
std::vector<uint64_t> metadata_sectors(int fd, uint64_t bytes) {
  std::vector<uint64_t> sectors;
  for (uint64_t s = 0; s < std::min<uint64_t>(bytes, 2 << 20) / 512; ++s)
    sectors.push_back(s);
  char head[4];
  for (uint64_t s = 0; s < bytes / 512; s += 2) {
    if (pread(fd, head, 4, static_cast<off_t>(s * 512)) == 4 &&
        (std::string(head, 4) == "FILE" || std::string(head, 4) == "INDX")) {
      for (uint64_t k = 0; k < 8; ++k)
        sectors.push_back(s + k);
    }
  }
  return sectors;
}

struct Patch {
  uint64_t offset;
  std::string original;
};

void exercise(testing::FakeHost& host, volume_handle* h, const std::string& out_dir, int round) {
  testing::TestController ctl;
  ctl.cancel_after_polls = 2000000;  // a hang shows as a stop, not a stuck test
  host.api.start_scan(h, u"C:\\", true, &ctl, &ctl);
  int recovered = 0;
  for (const testing::Record& r : host.records) {
    if (r.operation != data_insert_file)
      continue;
    char16_t path[512];
    host.api.item_path(h, r.context, path, 512);
    char json[256];
    host.api.item_extents_json(h, r.context, json, sizeof json);
    if (recovered < 8 && host.api.item_size(r.context) < (1 << 20)) {
      std::string dest = out_dir + "/r" + std::to_string(round) + "_" + std::to_string(recovered++);
      std::u16string wide(dest.begin(), dest.end());
      host.api.recover_item(h, r.context, wide.c_str());
      std::remove(dest.c_str());
    }
  }
}

class DamagedMedia : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedMedia, ScansQueriesAndRecoveriesSurvive) {
  std::string image = testing::fixture_image(GetParam());
  ASSERT_FALSE(image.empty());
  std::string copy = testing::temp_dir() + "/damaged.img";
  ASSERT_EQ(std::system(("cp '" + image + "' '" + copy + "'").c_str()), 0);
  int fd = open(copy.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  uint64_t bytes = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
  std::vector<uint64_t> sectors = metadata_sectors(fd, bytes);
  ASSERT_FALSE(sectors.empty());
  std::string out_dir = testing::temp_dir();
  std::mt19937_64 random(20261214);
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  host.deep_scan_answer = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // A few bytes, then a few 32-bit values (large numbers reach the
    // overflow paths), in sectors chosen at random.
    std::vector<Patch> patches;
    for (int k = 0; k < 24; ++k) {
      uint64_t sector = sectors[random() % sectors.size()];
      uint64_t offset = sector * 512 + random() % 508;
      size_t width = k % 3 == 0 ? 4 : 1;
      Patch p{offset, std::string(width, '\0')};
      ASSERT_EQ(pread(fd, p.original.data(), width, static_cast<off_t>(offset)), static_cast<ssize_t>(width));
      uint32_t value = k % 6 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
      ASSERT_EQ(pwrite(fd, &value, width, static_cast<off_t>(offset)), static_cast<ssize_t>(width));
      patches.push_back(std::move(p));
    }
    for (bool whole_volume : {true, false}) {
      host.clear();
      uint64_t start = 0;
      testing::TestController open_ctl;
      volume_handle* h = host.api.open_descriptor(fd, fd, fd, &start, whole_volume ? 0 : bytes, &open_ctl);
      if (h) {
        exercise(host, h, out_dir, round);
        host.api.close_volume(h);
      }
    }
    for (auto it = patches.rbegin(); it != patches.rend(); ++it)
      ASSERT_EQ(pwrite(fd, it->original.data(), it->original.size(), static_cast<off_t>(it->offset)),
                static_cast<ssize_t>(it->original.size()));
  }
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedMedia,
                         ::testing::Values("ntfs/rec4k", "fat/fat16", "fat/fat32", "exfat/basic"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '/' || c == '-')
                               c = '_';
                           return name;
                         });

std::string copy_of(const std::string& image, const std::string& name) {
  std::string copy = testing::temp_dir() + "/" + name;
  EXPECT_EQ(std::system(("cp '" + image + "' '" + copy + "'").c_str()), 0);
  return copy;
}

// What a whole-volume scan of an image lists: each reported file as `key`
// makes it, read while the volume is open.
template <typename Key>
auto listed_files(const std::string& image, Key key) {
  std::set<decltype(key(testing::Record{}))> out;
  testing::ScannedImage scanned(image);
  for (const testing::Record& r : scanned.host.records_with(data_insert_file))
    out.insert(key(r));
  return out;
}

// The MFT record an NTFS file was reported from (names, hard links and
// recycle-bin copies all come back to it).
uint64_t record_of(const testing::Record& r) {
  const tagNtfsBaseInfo* n = ntfs_part(static_cast<const tagFileInfo*>(r.context));
  return n ? n->own : UINT64_MAX;
}

std::u16string name_of(const testing::Record& r) { return r.name; }

// The ntfs/basic fixture keeps its MFT in one piece of 1024-byte records.
uint64_t ntfs_basic_record_offset(const std::string& image, uint64_t record) {
  int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  uint8_t boot[512] = {};
  EXPECT_EQ(::pread(fd, boot, sizeof boot, 0), 512);
  uint8_t header[0x30] = {};
  uint64_t offset = load_le64(boot + 0x30) * load_le16(boot + 11) * boot[13] + record * 1024;
  EXPECT_EQ(::pread(fd, header, sizeof header, static_cast<off_t>(offset)), static_cast<ssize_t>(sizeof header));
  ::close(fd);
  EXPECT_EQ(load_le32(header + 0x2C), record) << "the MFT is not in one piece";
  return offset;
}

// An image cut just after MFT record 511, and a bad sector inside one file's
// record: every record that can be read is parsed, and the MFT is read on
// past the unreadable sector.
TEST(UnreadableStretches, TheMftIsReadRecordByRecordAroundThem) {
  const std::string image = testing::fixture_image("ntfs/basic");
  const std::set<uint64_t> whole = listed_files(image, record_of);
  ASSERT_GT(*whole.rbegin(), 1000u);

  std::set<uint64_t> before_cut(whole.begin(), whole.lower_bound(512));
  const std::string cut = copy_of(image, "cut.img");
  ASSERT_EQ(::truncate(cut.c_str(), static_cast<off_t>(ntfs_basic_record_offset(image, 512))), 0);
  EXPECT_EQ(listed_files(cut, record_of), before_cut);

  // The second sector of the first file record from 300 on.
  const uint64_t bad_record = *whole.lower_bound(300);
  const uint64_t bad = ntfs_basic_record_offset(image, bad_record) + 512;
  std::set<uint64_t> all_but_one = whole;
  all_but_one.erase(bad_record);
  const std::string copy = copy_of(image, "bad.img");
  testing::failing_reads sectors(bad, bad + 512);
  EXPECT_EQ(listed_files(copy, record_of), all_but_one);
}

// A FAT16 root region of three sectors of files, the middle one unreadable.
TEST(UnreadableStretches, AFatDirectoryIsReadOnAfterABadSector) {
  testing::TestFatImage fat(fs_kind_fat16, 8192, 4, 48);
  testing::TestDir root = fat.root();
  std::set<std::u16string> outside;
  for (int i = 0; i < 48; ++i) {
    char name11[12];
    std::snprintf(name11, sizeof name11, "FILE%02d  TXT", i);
    root.entry(name11, 0x20, 0, 0);
    if (i < 16 || i >= 32)
      outside.insert(vq::text::from_utf8("FILE" + std::to_string(100 + i).substr(1) + ".TXT"));
  }
  const std::string image = fat.write("root.img");
  testing::failing_reads sectors(fat.root_offset() + 512, fat.root_offset() + 1024);
  EXPECT_EQ(listed_files(image, name_of), outside);
}

// The "many" folder of exfat/split: 150 sets of five entries in 512-byte
// clusters, one sector of it unreadable. Every set outside it is listed.
TEST(UnreadableStretches, AnExfatDirectoryIsReadOnAfterABadSector) {
  testing::ExfatImage image("exfat/split");
  const uint64_t folder = image.cluster_offset(image.find(u"many")->first_cluster);
  const uint64_t bad = folder + 10 * 512;
  std::set<std::u16string> outside;
  for (int i = 0; i < 150; ++i) {
    std::u16string name =
        vq::text::from_utf8("many_" + std::to_string(1000 + i).substr(1) + "_" + std::string(27, 'x') + ".dat");
    auto set = image.find(u"many\\" + name);
    ASSERT_TRUE(set);
    const uint64_t end = set->file_entry + 32 * (1 + image.bytes[set->file_entry + 1]);
    if (end <= bad || set->file_entry >= bad + 512)
      outside.insert(name);
  }
  ASSERT_GT(outside.size(), 140u);
  const std::string path = image.write();
  testing::failing_reads sectors(bad, bad + 512);
  std::set<std::u16string> listed = listed_files(path, name_of);
  for (const std::u16string& name : outside)
    EXPECT_TRUE(listed.count(name)) << vq::text::to_utf8(name);
}

// A FAT32 volume whose one folder lies in its last clusters, for a cut that
// leaves that folder's directory past the medium's end.
std::string fat32_with_a_folder_at_its_end(uint64_t* folder_offset) {
  testing::TestFatImage fat(fs_kind_fat32, 70000);
  const uint32_t folder = static_cast<uint32_t>(fat.cluster_count()) - 4;
  fat.root().entry("FOLDER     ", 0x10, folder, 0);
  fat.chain({folder, folder + 1, folder + 2});
  fat.dir(folder).entry("NOTES   TXT", 0x20, 0, 0);
  *folder_offset = fat.cluster_offset(folder);
  return fat.write("folder_at_end.img");
}

// A medium that ends before its volume: the sectors past its end are never
// read, yet the quick and the deep scan each tell them, once, with the
// sectors of their reads that failed, as FAT, exFAT and NTFS alike; a
// folder whose directory lies past the end is no second count.
TEST(UnreadableStretches, AMediumCutShortTellsTheVolumesSectorsPastItsEndOnce) {
  struct Case {
    const char* name;
    std::string image;
    uint64_t cut;          // the medium's new length
    uint64_t total_field;  // the boot sector's sector count
    size_t total_width;
    bool exfat_shift;  // bytes per sector as exFAT's shift at 108, else the 16-bit field at 11
  };
  uint64_t folder_offset = 0;
  const std::string folder_at_end = fat32_with_a_folder_at_its_end(&folder_offset);
  const std::string ntfs = testing::fixture_image("ntfs/basic");
  const std::string fat32 = testing::fixture_image("fat/fat32");
  const std::string exfat = testing::fixture_image("exfat/basic");
  const auto at_percent = [](const std::string& image, uint64_t percent) {
    return std::filesystem::file_size(image) * percent / 100 / 4096 * 4096;
  };
  const Case cases[] = {
      {"ntfs/basic", ntfs, at_percent(ntfs, 60), 0x28, 8, false},
      {"fat/fat32", fat32, at_percent(fat32, 60), 0x20, 4, false},
      {"exfat/basic", exfat, at_percent(exfat, 60), 72, 8, true},
      {"exfat/basic with a folder past the cut", exfat, at_percent(exfat, 30), 72, 8, true},
      {"fat32 with its folder past the cut", folder_at_end, folder_offset / 4096 * 4096, 0x20, 4, false},
  };
  for (const Case& c : cases) {
    int fd = ::open(c.image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint8_t boot[512] = {};
    ASSERT_EQ(::pread(fd, boot, sizeof boot, 0), 512);
    ::close(fd);
    const uint64_t sector = c.exfat_shift ? uint64_t{1} << boot[108] : load_le16(boot + 11);
    const uint64_t total = c.total_width == 8 ? load_le64(boot + c.total_field) : load_le32(boot + c.total_field);
    ASSERT_LT(c.cut / sector, total) << c.name;
    const std::string short_copy = copy_of(c.image, "short.img");
    ASSERT_EQ(::truncate(short_copy.c_str(), static_cast<off_t>(c.cut)), 0);
    for (const auto& [medium, missing] :
         {std::pair{c.image, uint64_t{0}}, std::pair{short_copy, total - c.cut / sector}}) {
      for (int answer : {deep_scan_answer_finish, deep_scan_answer_run}) {
        SCOPED_TRACE(std::string(c.name) + (missing ? ", cut short" : ", whole") +
                     (answer == deep_scan_answer_run ? ", deep" : ", quick"));
        testing::ScannedImage scan(medium, answer);
        EXPECT_TRUE(scan.scanned);
        const int last = answer == deep_scan_answer_run ? deep_scan_complete : smart_scan_complete;
        EXPECT_EQ(scan.host.notify_codes().back(), last);
        uint64_t told = 0;
        for (const testing::Event& e : scan.host.events)
          told += e.kind == testing::Event::notify && e.code == sectors_unreadable ? static_cast<uint64_t>(e.value) : 0;
        EXPECT_EQ(told, missing);
      }
    }
  }
}

}  // namespace
}  // namespace kr
