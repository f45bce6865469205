#include "platform/device/device_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vq::device {
namespace {

TEST(DeviceMap, ParsesEntriesAndSkipsMalformedOnes) {
  auto entries = parse_device_map(
      " c=/imgs/ntfs.img ; PhysicalDrive0=/imgs/disk.img,sector=4096;bad;Q=;"
      "PhysicalDriveX=/x;D=/a,b.img;E=/e.img,sector=999");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "C");
  EXPECT_EQ(entries[0].target.path, "/imgs/ntfs.img");
  EXPECT_EQ(entries[0].target.sector_override, 0);
  EXPECT_EQ(entries[1].key, "PHYSICALDRIVE0");
  EXPECT_EQ(entries[1].target.path, "/imgs/disk.img");
  EXPECT_EQ(entries[1].target.sector_override, 4096);
  EXPECT_EQ(entries[2].target.path, "/a,b.img");           // a comma alone is part of the path
  EXPECT_EQ(entries[3].target.path, "/e.img,sector=999");  // not a sector size
}

TEST(DeviceMap, KeysOfDeviceNames) {
  struct Case {
    const char* name;
    std::u16string path;
    std::string key;
  } cases[] = {
      {"letter", u"\\\\.\\C:", "C"},
      {"lower letter", u"\\\\.\\d:", "D"},
      {"disk", u"\\\\.\\PhysicalDrive12", "PHYSICALDRIVE12"},
      {"no prefix", u"C:", ""},
      {"folder path", u"\\\\.\\C:\\dir", ""},
      {"disk without number", u"\\\\.\\PhysicalDrive", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device_key(c.path), c.key);
  }
}

TEST(DeviceMap, ResolvesThroughTheEnvironment) {
  setenv("VQ_DEVICE_MAP", "C=/imgs/c.img;PhysicalDrive3=/imgs/disk.img", 1);
  auto c = resolve_device(u"\\\\.\\c:");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->path, "/imgs/c.img");
  auto d = resolve_device(u"\\\\.\\PhysicalDrive3");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->path, "/imgs/disk.img");
  EXPECT_FALSE(resolve_device(u"\\\\.\\Z:"));
  unsetenv("VQ_DEVICE_MAP");
}

// A letter's image is also the disk numbered after the letter, unless an
// entry names that number; a number of no mapped letter is no such disk.
TEST(DeviceMap, ALettersImageIsTheDiskNumberedAfterTheLetter) {
  setenv("VQ_DEVICE_MAP", "C=/imgs/c.img,sector=4096;E=/imgs/e.img;PhysicalDrive1004=/imgs/other.img", 1);
  struct Case {
    const char* name;
    std::u16string path;
    const char* target;  // null: none
  } cases[] = {
      {"C's disk", u"\\\\.\\PhysicalDrive1002", "/imgs/c.img"},
      {"an entry of that number wins", u"\\\\.\\PhysicalDrive1004", "/imgs/other.img"},
      {"D is not mapped", u"\\\\.\\PhysicalDrive1003", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DeviceTarget> target = resolve_device(c.path);
    ASSERT_EQ(target.has_value(), c.target != nullptr);
    if (c.target != nullptr) {
      EXPECT_EQ(target->path, c.target);
    }
  }
  EXPECT_EQ(resolve_device(u"\\\\.\\PhysicalDrive1002")->sector_override, 4096) << "the entry's sector size";
  EXPECT_EQ(letter_disk_number('C'), 1002);
  EXPECT_EQ(letter_disk_number('c'), 1002);
  EXPECT_EQ(letter_disk_number('1'), -1);
  unsetenv("VQ_DEVICE_MAP");
}

}  // namespace
}  // namespace vq::device
