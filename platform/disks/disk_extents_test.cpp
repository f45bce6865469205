#include "platform/disks/disk_extents.h"

#include <gtest/gtest.h>

namespace vq::disks {
namespace {

constexpr uint64_t kMiB = 1 << 20;

struct Expected {
  int type;
  uint64_t offset, length;
  bool in_container;
  int partition;  // the number whose keys it carries; 0 none
  bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{type " << e.type << ", " << e.offset / kMiB << "+" << e.length / kMiB << " MiB, container " << e.in_container
      << ", #" << e.partition << "}";
}

device::PartitionDetails part(int number, uint64_t offset, uint64_t length) {
  device::PartitionDetails p;
  p.number = number;
  p.offset = offset;
  p.length = length;
  p.mbr_type = 0x07;
  return p;
}

device::PartitionDetails container(int number, uint64_t offset, uint64_t length) {
  device::PartitionDetails p = part(number, offset, length);
  p.extended = true;
  p.mbr_type = 0x0F;
  return p;
}

device::PartitionDetails gpt_part(int number, uint64_t offset, uint64_t length, const char* type) {
  device::PartitionDetails p = part(number, offset, length);
  p.mbr_type = 0;
  p.type_guid = type;
  return p;
}

TEST(DiskExtents, PartitionsAndTheSpaceBetweenThem) {
  struct Case {
    const char* name;
    device::PartitionLayout layout;
    std::vector<Expected> extents;
  };
  const Case cases[] = {
      {"no table: nothing, the caller looks at the whole disk", {"", "", {}}, {}},
      {"a table without partitions is free space", {"dos", "", {}}, {{kExtentFree, 0, 64 * kMiB, false, 0}}},
      {"gaps around and between partitions",
       {"dos", "", {part(1, kMiB, 8 * kMiB), part(2, 20 * kMiB, 4 * kMiB)}},
       {{kExtentFree, 0, kMiB, false, 0},
        {kExtentData, kMiB, 8 * kMiB, false, 1},
        {kExtentFree, 9 * kMiB, 11 * kMiB, false, 0},
        {kExtentData, 20 * kMiB, 4 * kMiB, false, 2},
        {kExtentFree, 24 * kMiB, 40 * kMiB, false, 0}}},
      {"an extended container: its logicals and its own free space",
       {"dos",
        "",
        {part(1, kMiB, 4 * kMiB), container(2, 8 * kMiB, 16 * kMiB), part(5, 9 * kMiB, 2 * kMiB),
         part(6, 12 * kMiB, 4 * kMiB)}},
       {{kExtentFree, 0, kMiB, false, 0},
        {kExtentData, kMiB, 4 * kMiB, false, 1},
        {kExtentFree, 5 * kMiB, 3 * kMiB, false, 0},
        {kExtentFree, 8 * kMiB, kMiB, true, 2},  // the container's boot record: it carries the container's keys
        {kExtentData, 9 * kMiB, 2 * kMiB, true, 5},
        {kExtentFree, 11 * kMiB, kMiB, true, 0},
        {kExtentData, 12 * kMiB, 4 * kMiB, true, 6},
        {kExtentFree, 16 * kMiB, 8 * kMiB, true, 0},
        {kExtentFree, 24 * kMiB, 40 * kMiB, false, 0}}},
      {"GPT: EFI system, reserved and data partitions",
       {"gpt",
        "",
        {gpt_part(1, kMiB, kMiB, "c12a7328-f81f-11d2-ba4b-00a0c93ec93b"),
         gpt_part(2, 2 * kMiB, kMiB, "e3c9e316-0b5c-4db8-817d-f92df00215ae"),
         gpt_part(3, 3 * kMiB, 61 * kMiB, "ebd0a0a2-b9e5-4433-87c0-68b6b72699c7")}},
       {{kExtentFree, 0, kMiB, false, 0},
        {kExtentEfiSystem, kMiB, kMiB, false, 1},
        {kExtentReserved, 2 * kMiB, kMiB, false, 2},
        {kExtentData, 3 * kMiB, 61 * kMiB, false, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Expected> got;
    for (const DiskExtent& e : disk_extents(c.layout, 64 * kMiB, 512))
      got.push_back({e.type, e.offset, e.length, e.in_extended_container, e.partition ? e.partition->number : 0});
    EXPECT_EQ(got, c.extents);
  }
}

TEST(DiskExtents, AnMbrEfiSystemPartitionIsNoDataPartition) {
  device::PartitionDetails esp = part(1, kMiB, kMiB);
  esp.mbr_type = 0xEF;
  EXPECT_EQ(extent_type_of(esp, "dos"), kExtentEfiSystem);
  EXPECT_EQ(extent_type_of(part(1, kMiB, kMiB), "dos"), kExtentData);
}

}  // namespace
}  // namespace vq::disks
