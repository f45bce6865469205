// Parsing an exFAT boot sector into a trusted geometry.

#include "engine/exfat/exfat_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "engine/core/le.h"

namespace kr {
namespace {

// 512-byte sectors, 8 sectors per cluster, the FAT at sector 128 (64
// sectors), the cluster heap at sector 2048 with 1000 clusters, root at 2.
_boot_sector exfat_boot() {
  _boot_sector b{};
  std::memcpy(b.bytes + 3, "EXFAT   ", 8);
  store_le64(b.bytes + 0x48, 20000);  // volume length
  store_le32(b.bytes + 0x50, 128);    // FAT offset
  store_le32(b.bytes + 0x54, 64);     // FAT length
  store_le32(b.bytes + 0x58, 2048);   // cluster heap offset
  store_le32(b.bytes + 0x5C, 1000);   // cluster count
  store_le32(b.bytes + 0x60, 2);      // root cluster
  b.bytes[0x6C] = 9;
  b.bytes[0x6D] = 3;
  store_le16(b.bytes + 510, 0xAA55);
  return b;
}

TEST(ExfatGeometry, DerivesTheLayoutAndNeverWrapsAnOffset) {
  auto g = parse_exfat_geometry(exfat_boot());
  ASSERT_TRUE(g.ok()) << g.error().message;
  EXPECT_EQ(g->sector_bytes, 512u);
  EXPECT_EQ(g->cluster_bytes, 4096u);
  EXPECT_EQ(g->fat_offset, 128u * 512);
  EXPECT_EQ(g->fat_bytes, 64u * 512);
  EXPECT_EQ(g->cluster_end(), 1002u);
  EXPECT_EQ(g->volume_bytes(), 20000u * 512);
  struct Case {
    const char* name;
    uint64_t cluster;
    std::optional<uint64_t> offset;  // bytes from the volume start
  } cases[] = {
      {"cluster 2 starts the heap", 2, 2048u * 512},     {"later cluster", 5, (2048u + 24) * 512},
      {"cluster 1 has no place", 1, std::nullopt},       {"cluster 0 has no place", 0, std::nullopt},
      {"offsets do not wrap", UINT64_MAX, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g->cluster_offset(c.cluster), c.offset);
  }
}

TEST(ExfatGeometry, RejectsFieldsTheScanCannotTrust) {
  struct Case {
    const char* name;
    void (*damage)(uint8_t* boot);
  } cases[] = {
      {"sector shift below 512 bytes", [](uint8_t* b) { b[0x6C] = 8; }},
      {"sector shift above 4096 bytes", [](uint8_t* b) { b[0x6C] = 13; }},
      {"clusters above 32 MiB", [](uint8_t* b) { b[0x6D] = 17; }},
      {"no clusters", [](uint8_t* b) { store_le32(b + 0x5C, 0); }},
      {"FAT overlapping the heap", [](uint8_t* b) { store_le32(b + 0x50, 2000); }},
      {"FAT too small for the clusters", [](uint8_t* b) { store_le32(b + 0x54, 1); }},
      {"heap beyond the volume", [](uint8_t* b) { store_le64(b + 0x48, 3000); }},
      {"root cluster beyond the heap", [](uint8_t* b) { store_le32(b + 0x60, 1002); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _boot_sector b = exfat_boot();
    c.damage(b.bytes);
    auto parsed = parse_exfat_geometry(b);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, ErrorKind::corrupt);
  }
}

}  // namespace
}  // namespace kr
