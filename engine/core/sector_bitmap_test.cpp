#include "engine/core/sector_bitmap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/fs_factory.h"
#include "engine/core/le.h"
#include "engine/kr_api.h"
#include "engine/testing/test_volume.h"

namespace kr {
namespace {

TEST(SectorBitmap, MarksRecordsUpToTheirSize) {
  struct Case {
    const char* name;
    int kind;
    uint64_t start;
    std::vector<run> runs;
    int64_t size;
    std::vector<uint64_t> marked;  // units expected set (of 0..15)
  } cases[] = {
      {"one byte marks one unit", fs_kind_ntfs, 0, {{2, 1}}, 1, {4}},
      {"zero bytes mark nothing", fs_kind_ntfs, 0, {{2, 1}}, 0, {}},
      {"runs beyond the size stop at it", fs_kind_ntfs, 0, {{1, 4}}, 1500, {2, 3, 4}},
      {"sparse run skipped on NTFS", fs_kind_ntfs, 0, {{0, 1}, {3, 1}}, 2048, {6, 7}},
      {"start offset subtracted", fs_kind_ntfs, 4096, {{3, 1}}, 1024, {6, 7}},
      {"runs past the array end are ignored", fs_kind_ntfs, 0, {{7, 100}}, 1 << 20, {14, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 16 units of 512 bytes, clusters of 1024 bytes, counted from `start`.
    testing::TestVolume volume(0, c.start, 1024, 512, 16 * 512, c.kind);
    sector_bitmap bm(volume);
    ASSERT_TRUE(bm.valid());
    bm.mark_runs(&c.runs, c.size);
    std::vector<uint64_t> got;
    for (uint64_t u = 0; u < 16; ++u)
      if (bm.test(u))
        got.push_back(u);
    EXPECT_EQ(got, c.marked);
  }
}

TEST(SectorBitmap, BoundsAndMissingArrays) {
  testing::TestVolume volume(0, 0, 512, 512, 10 * 512, fs_kind_ntfs);
  sector_bitmap bm(volume);
  bm.set(9);
  bm.set(16);  // beyond the array: ignored
  EXPECT_TRUE(bm.test(9));
  EXPECT_FALSE(bm.test(16));
  EXPECT_FALSE(bm.test(UINT64_MAX));
  testing::TestVolume empty(0, 0, 512, 512, 0, fs_kind_ntfs);
  sector_bitmap none(empty);
  none.set(0);
  EXPECT_FALSE(none.test(0));
}

// A boot sector may claim any number of sectors; the bitmap holds only
// those its device has, so a claim of 2^34 sectors costs a few bytes.
TEST(SectorBitmap, HoldsTheSectorsTheDeviceHas) {
  const std::string image = testing::write_temp_file("sixteen-sectors.img", std::string(16 * 512, '\0'));
  int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Case {
    const char* name;
    int fd;
    uint64_t start;
    uint64_t claimed_bytes;
    uint64_t units;
  } cases[] = {
      {"a claim the device holds", fd, 0, 8 * 512, 8},
      {"a claim of 2^34 sectors", fd, 0, (uint64_t{1} << 34) * 512, 16},
      {"a volume starting inside the device", fd, 8 * 512, (uint64_t{1} << 34) * 512, 8},
      {"a volume starting past the device's end", fd, 32 * 512, (uint64_t{1} << 34) * 512, 0},
      {"a device of unknown size keeps the claim", 0, 0, 64 * 512, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestVolume volume(c.fd, c.start, 512, 512, c.claimed_bytes, fs_kind_ntfs);
    EXPECT_EQ(volume.readable_sectors(), c.units);
    sector_bitmap bm(volume);
    EXPECT_EQ(bm.unit_count(), c.units);
  }
  ::close(fd);
}

TEST(SectorBitmap, FatClustersBelowTwoHaveNoPlace) {
  auto boot = std::make_shared<_boot_sector>();
  // FAT32: 512-byte sectors, 1 sector per cluster, 32 reserved, 2 FATs of 8,
  // 64 sectors, root at cluster 2.
  store_le16(boot->bytes + 11, 512);
  boot->bytes[13] = 1;
  store_le16(boot->bytes + 14, 32);
  boot->bytes[16] = 2;
  store_le32(boot->bytes + 32, 64);
  store_le32(boot->bytes + 36, 8);
  store_le32(boot->bytes + 44, 2);
  std::vector<run> runs{{0, 1}};
  auto at_zero = make_fat_volume(fs_kind_fat32, 0, boot, 0, false);
  sector_bitmap at_zero_bits(*at_zero);
  at_zero_bits.mark_runs(&runs, 512);
  EXPECT_TRUE(at_zero_bits.test(0));  // position 0 with a volume start of 0
  auto later = make_fat_volume(fs_kind_fat32, 0, boot, 1 << 20, false);
  sector_bitmap later_bits(*later);
  later_bits.mark_runs(&runs, 512);
  for (uint64_t u = 0; u < 64; ++u)
    EXPECT_FALSE(later_bits.test(u));
  std::vector<run> cluster2{{2, 1}};
  later_bits.mark_runs(&cluster2, 512);
  EXPECT_TRUE(later_bits.test(48));  // 32 reserved + 2 x 8 FAT sectors
  EXPECT_TRUE(later_bits.test_offset(2));
}

}  // namespace
}  // namespace kr
