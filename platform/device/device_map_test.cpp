#include "platform/device/device_map.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace vq::device
