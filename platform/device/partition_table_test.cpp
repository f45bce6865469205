#include "platform/device/partition_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "platform/device/partition_table_test_util.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::device {

void PrintTo(const Partition& p, std::ostream* os) { *os << "#" << p.number << " " << p.offset << "+" << p.length; }
void PrintTo(const DiskRegion& r, std::ostream* os) { *os << "#" << r.partition << " " << r.offset << "+" << r.length; }

namespace {

using testing::TableEntry;

constexpr uint64_t kMiB = 1 << 20;

// A FAT16 boot sector, as mkfs.fat writes at the start of a volume.
std::vector<uint8_t> fat16_boot_sector() {
  std::vector<uint8_t> s(512, 0);
  const uint8_t head[] = {0xEB, 0x3C, 0x90, 'm', 'k', 'f',  's',  '.',  'f',  'a',  't', 0x00,
                          0x02, 4,    1,    0,   2,   0x00, 0x02, 0x00, 0x40, 0xF8, 16,  0};
  std::copy(std::begin(head), std::end(head), s.begin());
  s[38] = 0x29;
  const char type[] = "FAT16   ";
  std::copy(type, type + 8, s.begin() + 54);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

TEST(PartitionTable, ReadsMbrWithLogicalPartitionsAndGpt) {
  struct Case {
    const char* name;
    uint16_t sector;
    std::function<bool(const std::string&)> write;
    std::string type;
    std::vector<Partition> partitions;
  } cases[] = {
      {"no table", 512, [](const std::string&) { return true; }, "", {}},
      {"boot sector of a volume",
       512,
       [](const std::string& p) { return testing::write_bytes(p, 0, fat16_boot_sector()); },
       "",
       {}},
      {"MBR, primaries",
       512,
       [](const std::string& p) {
         return testing::write_mbr(p, 512, {{2048, 8192}, {10240, 4096, 0x0C}});
       },
       "dos",
       {{1, kMiB, 4 * kMiB}, {2, 5 * kMiB, 2 * kMiB}}},
      {"MBR, extended with two logicals",
       512,
       [](const std::string& p) {
         return testing::write_mbr(p, 512, {{2048, 4096}}, {8192, 16384}, {{10240, 2048}, {14336, 4096}});
       },
       "dos",
       {{1, kMiB, 2 * kMiB}, {5, 5 * kMiB, kMiB}, {6, 7 * kMiB, 2 * kMiB}}},
      {"GPT",
       512,
       [](const std::string& p) {
         return testing::write_gpt(p, 512, 32768, {{2048, 4096}, {8192, 2048}});
       },
       "gpt",
       {{1, kMiB, 2 * kMiB}, {2, 4 * kMiB, kMiB}}},
      {"GPT, 4096-byte sectors",
       4096,
       [](const std::string& p) {
         return testing::write_gpt(p, 4096, 4096, {{256, 512}, {1024, 256}});
       },
       "gpt",
       {{1, kMiB, 2 * kMiB}, {2, 4 * kMiB, kMiB}}},
      {"MBR, 4096-byte sectors",
       4096,
       [](const std::string& p) {
         return testing::write_mbr(p, 4096, {{256, 1024}});
       },
       "dos",
       {{1, kMiB, 4 * kMiB}}},
  };
  platform::ScopedTempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder / "disk.img";
    ::unlink(path.c_str());
    ASSERT_TRUE(testing::write_bytes(path, 0, {}));
    ASSERT_TRUE(c.write(path));
    ASSERT_EQ(::truncate(path.c_str(), 16 * kMiB), 0);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    PartitionTable table = read_partition_table(fd, c.sector);
    ::close(fd);
    EXPECT_EQ(table.type, c.type);
    EXPECT_EQ(table.partitions, c.partitions);
  }
}

TEST(PartitionTable, LayoutTellsEveryEntryOfTheTable) {
  platform::ScopedTempFolder folder;
  const std::string path = folder / "disk.img";
  auto layout_of = [&](const std::function<bool(const std::string&)>& write) {
    ::unlink(path.c_str());
    EXPECT_TRUE(testing::write_bytes(path, 0, {}));
    EXPECT_TRUE(write(path));
    EXPECT_EQ(::truncate(path.c_str(), 16 * kMiB), 0);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    PartitionLayout layout = read_partition_layout(fd, 512);
    ::close(fd);
    return layout;
  };

  {
    SCOPED_TRACE("MBR: a bootable primary, an extended container, two logicals");
    const PartitionLayout mbr = layout_of([](const std::string& p) {
      return testing::write_mbr(p, 512, {{2048, 4096, 0x0C}}, {8192, 16384}, {{10240, 2048}, {14336, 4096, 0x83}}) &&
             testing::write_bytes(p, 446, {0x80}) && testing::write_bytes(p, 440, {0x4D, 0x3C, 0x2B, 0x1A});
    });
    EXPECT_EQ(mbr.type, "dos");
    EXPECT_EQ(mbr.id, "1a2b3c4d");
    ASSERT_EQ(mbr.partitions.size(), 4u);
    const PartitionDetails& primary = mbr.partitions[0];
    EXPECT_EQ(primary.mbr_type, 0x0Cu);
    EXPECT_TRUE(primary.bootable);
    EXPECT_FALSE(primary.logical || primary.extended);
    EXPECT_EQ(primary.hidden_sectors, 2048u);  // counted from the disk's start
    const PartitionDetails& container = mbr.partitions[1];
    EXPECT_TRUE(container.extended);
    EXPECT_EQ(container.offset, 4 * kMiB);
    EXPECT_EQ(container.length, 8 * kMiB);
    const PartitionDetails& first = mbr.partitions[2];
    EXPECT_TRUE(first.logical);
    EXPECT_EQ(first.number, 5);
    EXPECT_EQ(first.hidden_sectors, 2048u);  // from its boot record at the container's start
    const PartitionDetails& second = mbr.partitions[3];
    EXPECT_EQ(second.mbr_type, 0x83u);
    EXPECT_EQ(second.hidden_sectors, 1u);  // its boot record is the sector before it
    EXPECT_FALSE(second.bootable);
  }
  {
    SCOPED_TRACE("GPT: type, own GUID and the disk's");
    const PartitionLayout gpt = layout_of([](const std::string& p) {
      return testing::write_gpt(p, 512, 32768, {{2048, 4096}});
    });
    EXPECT_EQ(gpt.type, "gpt");
    EXPECT_EQ(gpt.id, "59585b5a-5f5e-5d5c-5253-505156575455");
    ASSERT_EQ(gpt.partitions.size(), 1u);
    EXPECT_EQ(gpt.partitions[0].type_guid, "a3a2a1a0-a5a4-a7a6-a8a9-aaabacadaeaf");
    EXPECT_EQ(gpt.partitions[0].uuid, "13121110-1514-1716-1819-1a1b1c1d1e1f");
    EXPECT_EQ(gpt.partitions[0].mbr_type, 0u);
  }
}

TEST(PartitionTable, ALoopingChainOfBootRecordsEnds) {
  // The second record links back to the first: the walk for hidden sectors
  // stops where it has been, and the table's partitions still come back.
  platform::ScopedTempFolder folder;
  const std::string path = folder / "disk.img";
  ASSERT_TRUE(testing::write_mbr(path, 512, {}, {8192, 16384}, {{10240, 2048}, {14336, 4096}}));
  std::vector<uint8_t> link(16, 0);
  link[4] = 0x05;
  link[8] = 0;  // back to the container's first record
  link[12] = 1;
  ASSERT_TRUE(testing::write_bytes(path, 14335 * 512 + 462, link));
  ASSERT_EQ(::truncate(path.c_str(), 16 * kMiB), 0);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const PartitionLayout layout = read_partition_layout(fd, 512);
  ::close(fd);
  ASSERT_EQ(layout.partitions.size(), 3u);  // the container and its two logicals, once each
  EXPECT_EQ(layout.partitions[1].hidden_sectors, 2048u);
  EXPECT_EQ(layout.partitions[2].hidden_sectors, 1u);
}

TEST(PartitionTable, RegionsArePartitionsAndTheSpaceBetween) {
  const uint64_t disk = 64 * kMiB;
  struct Case {
    const char* name;
    std::vector<Partition> partitions;
    std::vector<DiskRegion> regions;
  } cases[] = {
      {"no table", {}, {{0, disk, 0}}},
      {"gaps around and between",
       {{1, kMiB, 8 * kMiB}, {2, 20 * kMiB, 4 * kMiB}},
       {{0, kMiB, 0},
        {kMiB, 8 * kMiB, 1},
        {9 * kMiB, 11 * kMiB, 0},
        {20 * kMiB, 4 * kMiB, 2},
        {24 * kMiB, 40 * kMiB, 0}}},
      {"adjacent, filling the disk",
       {{1, 0, 32 * kMiB}, {2, 32 * kMiB, 32 * kMiB}},
       {{0, 32 * kMiB, 1}, {32 * kMiB, 32 * kMiB, 2}}},
      {"table order is not disk order",
       {{1, 32 * kMiB, 32 * kMiB}, {2, 0, 32 * kMiB}},
       {{0, 32 * kMiB, 2}, {32 * kMiB, 32 * kMiB, 1}}},
      {"one starts inside another",
       {{1, kMiB, 20 * kMiB}, {2, 10 * kMiB, 4 * kMiB}},
       {{0, kMiB, 0}, {kMiB, 20 * kMiB, 1}, {10 * kMiB, 4 * kMiB, 2}, {21 * kMiB, 43 * kMiB, 0}}},
      {"reaches past the disk's end",
       {{1, 60 * kMiB, 8 * kMiB}, {2, 70 * kMiB, kMiB}},
       {{0, 60 * kMiB, 0}, {60 * kMiB, 4 * kMiB, 1}}},
      {"space shorter than a sector",
       {{1, 0, kMiB + 100}, {2, kMiB + 300, disk - kMiB - 300}},
       {{0, kMiB + 100, 1}, {kMiB + 300, disk - kMiB - 300, 2}}},
      {"empty partition", {{1, kMiB, 0}}, {{0, disk, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartitionTable table{"dos", c.partitions};
    EXPECT_EQ(disk_regions(table, disk, 512), c.regions);
  }
}

}  // namespace
}  // namespace vq::device
