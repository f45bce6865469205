#include "platform/disks/disk_enumeration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/disks/volume_images_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::disks {
namespace {

using testing::kMiB;

class DiskEnumerationTest : public ::testing::Test {
 protected:
  // An MBR disk of 64 MiB: FAT16, BitLocker, an unformatted partition, then
  // free space.
  std::string partitioned_disk() {
    const std::string path = temp_ / "disk.img";
    EXPECT_TRUE(
        device::testing::write_mbr(path, 512, {{2048, 40960, 0x06}, {43008, 16384, 0x07}, {59392, 32768, 0x83}}));
    EXPECT_TRUE(testing::write_bytes(path, kMiB, testing::fat_boot_sector(false, 0x1234ABCD, "PHOTOS")));
    EXPECT_TRUE(testing::write_bitlocker_volume(path, 21 * kMiB));
    EXPECT_EQ(::truncate(path.c_str(), 64 * kMiB), 0);
    return path;
  }
  std::string bare_volume(const char* name, bool fat32) {
    const std::string path = temp_ / name;
    EXPECT_TRUE(testing::write_bytes(path, 0, testing::fat_boot_sector(fat32, 0xCAFE0001, "BARE")));
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(fat32 ? testing::kFat32Bytes : testing::kFat16Bytes)), 0);
    return path;
  }
  Machine enumerate(const std::string& map) {
    EnumerationOptions options;
    options.system_disks = false;
    options.device_map = device::parse_device_map(map);
    options.mountinfo = temp_ / "no-mounts";
    return enumerate_machine(options);
  }
  platform::ScopedTempFolder temp_;
};

TEST_F(DiskEnumerationTest, AMappedDiskImageShowsItsPartitionsAndWhatTheyHold) {
  const std::string disk = partitioned_disk();
  const Machine machine = enumerate("PhysicalDrive3=" + disk);
  ASSERT_EQ(machine.disks.size(), 1u);
  const Disk& d = machine.disks[0];
  EXPECT_EQ(d.number, 3);
  EXPECT_TRUE(d.image);
  EXPECT_EQ(d.device, disk);
  EXPECT_EQ(d.size, 64 * kMiB);
  EXPECT_EQ(d.table_type, "dos");
  struct Expected {
    int type;
    uint64_t offset, length;
    const char* fs_type;  // of its volume; null when it has none
  };
  const Expected expected[] = {
      {kExtentFree, 0, kMiB, nullptr},
      {kExtentData, kMiB, 20 * kMiB, "vfat"},
      {kExtentData, 21 * kMiB, 8 * kMiB, "BitLocker"},
      {kExtentData, 29 * kMiB, 16 * kMiB, ""},
      {kExtentFree, 45 * kMiB, 19 * kMiB, nullptr},
  };
  ASSERT_EQ(d.extents.size(), std::size(expected));
  for (size_t i = 0; i < d.extents.size(); ++i) {
    SCOPED_TRACE(i);
    const DiskExtent& x = d.extents[i];
    EXPECT_EQ(x.type, expected[i].type);
    EXPECT_EQ(x.offset, expected[i].offset);
    EXPECT_EQ(x.length, expected[i].length);
    ASSERT_EQ(x.volume >= 0, expected[i].fs_type != nullptr);
    if (x.volume >= 0) {
      const Volume& v = machine.volumes[x.volume];
      EXPECT_EQ(v.fs.type, expected[i].fs_type);
      EXPECT_EQ(v.disk, 0);
      EXPECT_EQ(v.offset, x.offset);
      EXPECT_TRUE(v.device.empty());  // a partition inside an image has no device
      EXPECT_EQ(v.letter, 0);
    }
  }
  const Volume& fat = machine.volumes[d.extents[1].volume];
  EXPECT_EQ(fat.fs.label, "PHOTOS");
  EXPECT_EQ(fat.fs.uuid, "1234-ABCD");
  EXPECT_TRUE(fat.recognised());
  const Volume& locked = machine.volumes[d.extents[2].volume];
  EXPECT_TRUE(locked.bitlocker);
  EXPECT_FALSE(locked.unlocked);
  EXPECT_TRUE(locked.recognised());
  EXPECT_FALSE(machine.volumes[d.extents[3].volume].recognised());
}

TEST_F(DiskEnumerationTest, LettersOfTheMapAreVolumesOfTheirImages) {
  const std::string alone = bare_volume("alone.img", false), whole = bare_volume("whole.img", true);
  const Machine machine = enumerate("R=" + whole + ";PhysicalDrive1=" + whole + ";Q=" + alone);
  // Disk 1 is the whole image that R names too: one disk, its volume R.
  // Q's image is a disk of its own, without a number.
  ASSERT_EQ(machine.disks.size(), 2u);
  EXPECT_EQ(machine.disks[0].number, 1);
  EXPECT_EQ(machine.disks[1].number, -1);
  EXPECT_EQ(machine.disks[1].device, alone);
  ASSERT_EQ(machine.volumes.size(), 2u);
  for (const Volume& v : machine.volumes) {
    const bool is_r = v.disk == 0;
    SCOPED_TRACE(is_r ? "R" : "Q");
    EXPECT_EQ(v.letter, is_r ? 'R' : 'Q');
    EXPECT_TRUE(v.letter_from_map);
    EXPECT_EQ(v.device, is_r ? whole : alone);
    EXPECT_EQ(v.fs.version, is_r ? "FAT32" : "FAT16");
  }
}

TEST_F(DiskEnumerationTest, WhatAnImageHoldsWithoutATable) {
  const std::string empty = temp_ / "empty.img";
  ASSERT_TRUE(testing::write_bytes(empty, 0, {}));
  ASSERT_EQ(::truncate(empty.c_str(), 32 * kMiB), 0);
  const Machine machine = enumerate("PhysicalDrive0=" + empty + ";PhysicalDrive2=" + (temp_ / "missing.img") +
                                    ";PhysicalDrive0=" + bare_volume("ignored.img", false));
  ASSERT_EQ(machine.disks.size(), 2u);  // the first entry of a key wins, as when the engine opens it
  SCOPED_TRACE("nothing recognised: free space to search");
  EXPECT_EQ(machine.disks[0].number, 0);
  ASSERT_EQ(machine.disks[0].extents.size(), 1u);
  EXPECT_EQ(machine.disks[0].extents[0].type, kExtentFree);
  EXPECT_EQ(machine.disks[0].extents[0].length, 32 * kMiB);
  EXPECT_TRUE(machine.volumes.empty());
  SCOPED_TRACE("an image that cannot be opened: a disk with nothing on it");
  EXPECT_EQ(machine.disks[1].number, 2);
  EXPECT_TRUE(machine.disks[1].extents.empty());
}

TEST_F(DiskEnumerationTest, AVolumeWhoseBootSectorPassesForAnEmptyTableIsAVolume) {
  // BitLocker's header ends in 55 AA with nothing where table entries would
  // be: libblkid reads an MBR without partitions.
  const std::string image = temp_ / "bitlocker.img";
  ASSERT_TRUE(testing::write_bitlocker_volume(image, 0));
  ASSERT_EQ(::truncate(image.c_str(), 8 * kMiB), 0);
  const Machine machine = enumerate("PhysicalDrive0=" + image);
  ASSERT_EQ(machine.volumes.size(), 1u);
  EXPECT_TRUE(machine.volumes[0].bitlocker);
  EXPECT_EQ(machine.volumes[0].length, 8 * kMiB);
  EXPECT_EQ(machine.volumes[0].device, image);
}

TEST_F(DiskEnumerationTest, TheSameMachineDescribesItselfTheSameWay) {
  const std::string map = "PhysicalDrive3=" + partitioned_disk() + ";Q=" + bare_volume("q.img", false);
  const Machine first = enumerate(map), second = enumerate(map);
  ASSERT_EQ(first.volumes.size(), second.volumes.size());
  for (size_t i = 0; i < first.volumes.size(); ++i) {
    EXPECT_EQ(first.volumes[i].id, second.volumes[i].id);
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(first.volumes[i].id, first.volumes[j].id);
  }
  EXPECT_EQ(first.disks[0].id, second.disks[0].id);
  EXPECT_NE(first.disks[0].id, first.disks[1].id);
}

}  // namespace
}  // namespace vq::disks
