// Parsing a FAT boot sector into a trusted geometry.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/le.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/fat_test_image.h"
#include "engine/kr_api.h"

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

}  // namespace
}  // namespace kr
