// Parsing a FAT boot sector into a trusted geometry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "engine/core/le.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/fat_image_test_support.h"
#include "engine/kr_api.h"
#include "engine/testing/test_volume.h"

namespace kr {
namespace {

_boot_sector boot_of(testing::TestFatImage& image) {
  _boot_sector boot;
  std::memcpy(boot.bytes, image.bytes().data(), 512);
  return boot;
}

TEST(FatGeometry, DerivesTheLayoutOfBothKinds) {
  testing::TestFatImage fat16(fs_kind_fat16, 8192, 4, 1024);
  _boot_sector b16 = boot_of(fat16);
  auto g16 = parse_fat_geometry(fs_kind_fat16, b16);
  ASSERT_TRUE(g16.ok()) << g16.error().message;
  EXPECT_EQ(g16->total_sectors, 8192u);  // from the 16-bit field
  EXPECT_EQ(g16->cluster_bytes, 2048u);
  EXPECT_EQ(g16->root_region_bytes, 1024u * 32);
  EXPECT_EQ(g16->root_region_offset, (1 + 2 * g16->fat_sectors) * 512);
  EXPECT_EQ(g16->cluster_count, fat16.cluster_count());
  EXPECT_EQ(g16->cluster_limit, 8192u / 4);
  EXPECT_TRUE(g16->valid_cluster(g16->cluster_count + 1));
  EXPECT_FALSE(g16->valid_cluster(g16->cluster_count + 2));

  testing::TestFatImage fat32(fs_kind_fat32, 70000);
  _boot_sector b32 = boot_of(fat32);
  auto g32 = parse_fat_geometry(fs_kind_fat32, b32);
  ASSERT_TRUE(g32.ok()) << g32.error().message;
  EXPECT_EQ(g32->root_cluster, 2u);
  EXPECT_EQ(g32->cluster_count, fat32.cluster_count());
  EXPECT_EQ(g32->root_region_bytes, 0u);
}

TEST(FatGeometry, RejectsFieldsTheScanCannotTrust) {
  struct Case {
    const char* name;
    int kind;
    void (*damage)(uint8_t* boot);
  } cases[] = {
      {"zero bytes per sector", fs_kind_fat16, [](uint8_t* b) { store_le16(b + 11, 0); }},
      {"bytes per sector not a power of two", fs_kind_fat16, [](uint8_t* b) { store_le16(b + 11, 768); }},
      {"bytes per sector above 4096", fs_kind_fat32, [](uint8_t* b) { store_le16(b + 11, 8192); }},
      {"no FAT", fs_kind_fat16, [](uint8_t* b) { b[16] = 0; }},
      {"zero sectors per FAT", fs_kind_fat32, [](uint8_t* b) { store_le32(b + 36, 0); }},
      {"FAT too small for the clusters", fs_kind_fat16, [](uint8_t* b) { store_le16(b + 22, 1); }},
      {"no sectors", fs_kind_fat32, [](uint8_t* b) { store_le32(b + 32, 0); }},
      {"root cluster 0", fs_kind_fat32, [](uint8_t* b) { store_le32(b + 44, 0); }},
      {"root cluster beyond the count", fs_kind_fat32, [](uint8_t* b) { store_le32(b + 44, 0x0FFFFF00); }},
      {"FAT32 sector count only in the 16-bit field", fs_kind_fat32,
       [](uint8_t* b) {
         store_le16(b + 19, 60000);
         store_le32(b + 32, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestFatImage image(c.kind, 8192);
    _boot_sector boot = boot_of(image);
    ASSERT_TRUE(parse_fat_geometry(c.kind, boot).ok());
    c.damage(boot.bytes);
    auto parsed = parse_fat_geometry(c.kind, boot);
    EXPECT_FALSE(parsed.ok());
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error().kind, ErrorKind::corrupt);
    }
  }
}

// A hand-built FAT boot sector: 2 FATs, the rest as given.
_boot_sector fat_boot(int kind, uint16_t bps, uint8_t spc, uint16_t reserved, uint32_t fat_sectors,
                      uint16_t root_entries, uint32_t total_sectors) {
  _boot_sector b{};
  store_le16(b.bytes + 11, bps);
  b.bytes[13] = spc;
  store_le16(b.bytes + 14, reserved);
  b.bytes[16] = 2;
  store_le16(b.bytes + 17, root_entries);
  store_le32(b.bytes + 32, total_sectors);
  if (kind == fs_kind_fat32) {
    store_le32(b.bytes + 36, fat_sectors);
    store_le32(b.bytes + 44, 2);  // root cluster
  } else {
    store_le16(b.bytes + 22, static_cast<uint16_t>(fat_sectors));
  }
  return b;
}

TEST(FatGeometry, ClusterOffsetsFollowTheFatsAndTheRootRegion) {
  struct Case {
    const char* name;
    int kind;
    uint16_t bps, root_entries;
    uint64_t cluster;
    std::optional<uint64_t> expected;  // bytes from the volume start
  } cases[] = {
      // FAT16: 1 reserved sector and 2 FATs of 200 sectors come first, then
      // the root region, sized from its entry count.
      {"FAT16 512-byte sectors", fs_kind_fat16, 512, 512, 2, (401 + 32) * 512},
      {"FAT16 4096-byte sectors", fs_kind_fat16, 4096, 512, 2, (401 + 4) * 4096ull},
      {"FAT16 1024 root entries", fs_kind_fat16, 512, 1024, 2, (401 + 64) * 512},
      {"FAT16 later cluster", fs_kind_fat16, 512, 512, 5, (401 + 32 + 12) * 512},
      {"FAT16 cluster 1 has no place", fs_kind_fat16, 512, 512, 1, std::nullopt},
      {"FAT16 cluster 0 has no place", fs_kind_fat16, 512, 512, 0, std::nullopt},
      {"FAT16 offsets do not wrap", fs_kind_fat16, 512, 512, UINT64_MAX, std::nullopt},
      // FAT32: the clusters follow the 2 FATs of 200 sectors directly.
      {"FAT32 cluster 3", fs_kind_fat32, 512, 0, 3, (1 + 400 + 4) * 512},
      {"FAT32 cluster 1 has no place", fs_kind_fat32, 512, 0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _boot_sector b = fat_boot(c.kind, c.bps, 4, 1, 200, c.root_entries, 60000);
    auto g = parse_fat_geometry(c.kind, b);
    ASSERT_TRUE(g.ok()) << g.error().message;
    EXPECT_EQ(g->cluster_offset(c.cluster), c.expected);
  }
}

TEST(FatGeometry, TheFirstFatIsReadAsFarAsTheDeviceHoldsIt) {
  // FAT32, 8 sectors per cluster, 32 reserved sectors, FATs of 3 sectors;
  // the image ends after the first FAT.
  _boot_sector b = fat_boot(fs_kind_fat32, 512, 8, 32, 3, 0, 3000);
  auto g = parse_fat_geometry(fs_kind_fat32, b);
  ASSERT_TRUE(g.ok()) << g.error().message;
  std::string image(32 * 512, '\0');
  image += std::string(3 * 512, 'F');
  int fd = open(testing::write_temp_file("fat.img", image).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const uint32_t entry = 0x46464646u & 0x0FFFFFFF;  // masked to 28 bits
  const uint32_t end = 0x0FFFFFF8u;                 // beyond the table: the end of a chain
  struct Case {
    const char* name;
    uint64_t volume_start;
    uint64_t readable_bytes;
    bool ok;
    uint32_t entry_2, entry_300;
  } cases[] = {
      {"whole", 0, 3000 * 512, true, entry, entry},
      {"cut by the device's end after one sector", 0, 33 * 512, true, entry, end},
      {"beyond the device's end", 0, 32 * 512, false, 0, 0},
      {"a claim the device does not keep", 512, 3000 * 512, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fat = read_first_fat(fd, *g, c.volume_start, c.readable_bytes);
    ASSERT_EQ(fat.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(fat.error().kind, ErrorKind::fat_unusable);
      continue;
    }
    EXPECT_EQ((*fat)->entry(2), c.entry_2);
    EXPECT_EQ((*fat)->entry(300), c.entry_300);
  }
  close(fd);
}

}  // namespace
}  // namespace kr
