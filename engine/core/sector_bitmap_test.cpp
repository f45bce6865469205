#include "engine/core/sector_bitmap.h"

#include <gtest/gtest.h>

#include "engine/kr_api.h"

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
    sector_bitmap bm(c.start, 1024, 512, 16, c.kind, std::make_shared<_boot_sector>());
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
  sector_bitmap bm(0, 512, 512, 10, fs_kind_ntfs, nullptr);
  bm.set(9);
  bm.set(16);  // beyond the array: ignored
  EXPECT_TRUE(bm.test(9));
  EXPECT_FALSE(bm.test(16));
  EXPECT_FALSE(bm.test(UINT64_MAX));
  sector_bitmap none(0, 512, 512, 0, fs_kind_ntfs, nullptr);
  none.set(0);
  EXPECT_FALSE(none.test(0));
  // Without a boot sector no cluster has a place on the disk.
  EXPECT_EQ(bm.cluster_position(3), 0u);
}

TEST(SectorBitmap, FatClustersBelowTwoHaveNoPlace) {
  auto boot = std::make_shared<_boot_sector>();
  // FAT32: 512-byte sectors, 1 sector per cluster, 32 reserved, 2 FATs of 8.
  boot->bytes[11] = 0x00;
  boot->bytes[12] = 0x02;
  boot->bytes[13] = 1;
  boot->bytes[14] = 32;
  boot->bytes[16] = 2;
  boot->bytes[36] = 8;
  std::vector<run> runs{{0, 1}};
  sector_bitmap at_zero(0, 512, 512, 64, fs_kind_fat32, boot);
  at_zero.mark_runs(&runs, 512);
  EXPECT_TRUE(at_zero.test(0));  // position 0 with a volume start of 0
  sector_bitmap later(1 << 20, 512, 512, 64, fs_kind_fat32, boot);
  later.mark_runs(&runs, 512);
  for (uint64_t u = 0; u < 64; ++u)
    EXPECT_FALSE(later.test(u));
  std::vector<run> cluster2{{2, 1}};
  later.mark_runs(&cluster2, 512);
  EXPECT_TRUE(later.test(48));  // 32 reserved + 2 x 8 FAT sectors
  EXPECT_TRUE(later.test_offset(2));
}

}  // namespace
}  // namespace kr
