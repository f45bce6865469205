// Boot-sector classification and the parts of the region search that need no
// file system behind a candidate.

#include "engine/core/detect.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "engine/core/volume_handle.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/test_volume.h"

namespace kr {
namespace {

std::vector<uint8_t> sector_with(std::initializer_list<std::pair<size_t, std::string>> marks, bool signature = true) {
  std::vector<uint8_t> s(512, 0);
  for (auto& [offset, text] : marks)
    std::memcpy(&s[offset], text.data(), text.size());
  if (signature)
    store_le16(&s[510], 0xAA55);
  return s;
}

TEST(DetectFs, ClassifiesBootSectors) {
  const std::string mgr = "BOOTMGR ";
  const std::string exfat_mgr("B\0O\0O\0T\0M\0G\0R\0\r\n", 16);
  struct Case {
    const char* name;
    std::vector<uint8_t> sector;
    int kind;
  } cases[] = {
      {"ntfs name", sector_with({{3, "NTFS    "}}), fs_kind_ntfs},
      {"fat32 type", sector_with({{82, "FAT32   "}}), fs_kind_fat32},
      {"fat16 type", sector_with({{54, "FAT16   "}}), fs_kind_fat16},
      {"exfat name", sector_with({{3, "EXFAT   "}}), fs_kind_exfat},
      {"ntfs by boot manager", sector_with({{425, mgr}}), fs_kind_ntfs},
      {"fat32 by boot manager", sector_with({{365, mgr}}), fs_kind_fat32},
      {"fat16 by boot manager", sector_with({{417, mgr}}), fs_kind_fat16},
      {"exfat by boot manager", sector_with({{350, exfat_mgr}}), fs_kind_exfat},
      {"name wins over boot manager", sector_with({{3, "NTFS"}, {365, mgr}}), fs_kind_ntfs},
      {"no signature", sector_with({{3, "NTFS    "}}, false), 0},
      {"zeros with signature", sector_with({}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_fs(c.sector.data()), c.kind);
  }
  EXPECT_EQ(detect_fs(nullptr), 0);
}

_boot_sector ntfs_boot() {
  _boot_sector b{};
  std::memcpy(b.bytes + 3, "NTFS    ", 8);
  store_le16(b.bytes + 11, 512);
  b.bytes[13] = 8;
  store_le64(b.bytes + 40, 1 << 20);
  store_le64(b.bytes + 48, 4);
  b.bytes[64] = 0xF6;  // 1024-byte records
  b.bytes[68] = 1;     // one-cluster index blocks
  store_le16(b.bytes + 510, 0xAA55);
  return b;
}

TEST(Geometry, ImplausibleNumbersAreRefused) {
  struct Case {
    const char* name;
    void (*damage)(_boot_sector&);
    bool ok;
  } cases[] = {
      {"sound", [](_boot_sector&) {}, true},
      {"zero bytes per sector", [](_boot_sector& b) { store_le16(b.bytes + 11, 0); }, false},
      {"odd sector size", [](_boot_sector& b) { store_le16(b.bytes + 11, 520); }, false},
      {"8192-byte sectors", [](_boot_sector& b) { store_le16(b.bytes + 11, 8192); }, false},
      {"4 MiB clusters", [](_boot_sector& b) { b.bytes[13] = 0xF3; }, false},
      {"record code 0xE0", [](_boot_sector& b) { b.bytes[64] = 0xE0; }, false},
      {"128-byte records", [](_boot_sector& b) { b.bytes[64] = 0xF9; }, false},
      {"MFT beyond the volume", [](_boot_sector& b) { store_le64(b.bytes + 48, 1 << 20); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _boot_sector b = ntfs_boot();
    c.damage(b);
    EXPECT_EQ(geometry_plausible(fs_kind_ntfs, b), c.ok);
  }
  _boot_sector exfat{};
  exfat.bytes[108] = 16;  // 64 KiB sectors
  EXPECT_FALSE(geometry_plausible(fs_kind_exfat, exfat));
  EXPECT_EQ(boot_volume_bytes(fs_kind_ntfs, ntfs_boot()), 512ull << 20);
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host.initialize(), 1); }
  int open_bytes(const std::string& bytes) {
    fd = open(testing::write_temp_file("region.img", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
  }
  void TearDown() override {
    if (fd >= 0)
      close(fd);
  }
  testing::FakeHost host;
  int fd = -1;
};

TEST_F(Search, AWholeVolumeWithoutBootSectorIsDamaged) {
  open_bytes(std::string(8192, '\0'));
  uint64_t start = 0;
  EXPECT_EQ(find_boot_sector(fd, fd, fd, &start, 0, 512, nullptr), nullptr);
  EXPECT_TRUE(host.logged(u"volume maybe damaged.\n"));
  EXPECT_TRUE(host.notify_codes().empty());  // a whole volume is not searched
}

TEST_F(Search, ARegionWithoutVolumesBecomesOneRawRegion) {
  open_bytes(std::string(64 * 1024, '\0'));
  uint64_t start = 1000;  // not on a sector boundary
  volume_handle* h = find_boot_sector(fd, fd, fd, &start, 60000, 512, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->volume, nullptr);
  EXPECT_EQ(h->volume->fs_type(), fs_kind_none);
  EXPECT_EQ(h->volume->start(), 1024u);  // rounded up to a sector
  uint64_t count = 0;
  h->volume->get_geometry(nullptr, nullptr, &count);
  EXPECT_EQ(count, (start / 512 * 512 - 1024) / 512);
  EXPECT_GE(start, 60000u - 512);
  EXPECT_GT(h->volume->recovery_fd(), 0);
  EXPECT_EQ(host.notify_codes(), std::vector<int>{parse_volume_filesystem});
  EXPECT_TRUE(host.logged(u"可能是未格式化分区\n"));
  delete h;
}

TEST_F(Search, AShortRegionGivesOneSector) {
  open_bytes(std::string(4096, '\0'));
  uint64_t start = 0;
  volume_handle* h = find_boot_sector(fd, fd, fd, &start, 700, 512, nullptr);
  ASSERT_NE(h, nullptr);
  uint64_t count = 0;
  h->volume->get_geometry(nullptr, nullptr, &count);
  EXPECT_EQ(count, 1u);
  delete h;
}

TEST_F(Search, CancellationEndsTheSearchWithNothing) {
  open_bytes(std::string(256 * 1024, '\0'));
  testing::TestController ctl;
  ctl.cancel_after_polls = 50;
  uint64_t start = 0;
  EXPECT_EQ(find_boot_sector(fd, fd, fd, &start, 256 * 1024, 512, &ctl), nullptr);
  EXPECT_EQ(ctl.notified, 1);
  EXPECT_FALSE(host.logged(u"<<<<<<"));
}

TEST_F(Search, AShortFirstReadGivesNothing) {
  open_bytes(std::string(100, '\0'));
  uint64_t start = 0;
  EXPECT_EQ(find_boot_sector(fd, fd, fd, &start, 4096, 512, nullptr), nullptr);
}

TEST_F(Search, ARejectedCandidateIsPassedOver) {
  // A sector that looks like NTFS but whose volume would end past the region.
  std::string region(32 * 1024, '\0');
  _boot_sector b = ntfs_boot();
  std::memcpy(&region[4096], b.bytes, 512);
  open_bytes(region);
  uint64_t start = 0;
  volume_handle* h = find_boot_sector(fd, fd, fd, &start, region.size(), 512, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->volume->fs_type(), fs_kind_none);
  EXPECT_TRUE(host.logged(u"find dbr secotr:8, filesystem:4\n"));
  EXPECT_TRUE(host.logged(u"check volume valide is false. find next...\n"));
  delete h;
}

}  // namespace
}  // namespace kr
