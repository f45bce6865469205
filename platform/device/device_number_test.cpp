#include "platform/device/device_number.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <cctype>
#include <fstream>

#include "platform/device/device_map.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace vq::device {
namespace {

TEST(StorageDeviceNumber, ImagesAnswerTheDiskNumberTheMapGivesThem) {
  vq::platform::ScopedTempFolder temp;
  const std::string disk = temp / "disk.img", other = temp / "other.img";
  std::ofstream(disk) << "d";
  std::ofstream(other) << "o";
  const std::string map = "PhysicalDrive3=" + disk + ";C=" + disk + ";D=" + other + ";PhysicalDriveX=" + other;
  setenv("VQ_DEVICE_MAP", map.c_str(), 1);
  struct Case {
    const char* name;
    std::u16string path;
    int number;
  };
  const Case cases[] = {
      {"the disk by its own name", u"\\\\.\\PhysicalDrive3", 3},
      {"a letter on that disk", u"\\\\.\\C:", 3},
      {"the image by its Linux path", vq::text::from_utf8(disk), 3},
      {"an image mapped to a letter alone: the letter's disk", u"\\\\.\\D:", letter_disk_number('D')},
      {"a letter the map lacks", u"\\\\.\\Q:", -1},
      {"a missing file", vq::text::from_utf8(temp / "missing"), -1},
      {"a character device", u"/dev/null", -1},
      {"empty", u"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(storage_device_number(c.path), c.number);
  }
  unsetenv("VQ_DEVICE_MAP");
}

TEST(StorageDeviceNumber, BlockDevicesAnswerTheirDisksPlace) {
  unsetenv("VQ_DEVICE_MAP");
  const std::vector<std::string> disks = whole_disks();
  if (disks.empty())
    GTEST_SKIP() << "this machine shows no whole disk in /sys/block";
  for (size_t i = 0; i < disks.size(); ++i) {
    SCOPED_TRACE(disks[i]);
    EXPECT_EQ(storage_device_number(vq::text::from_utf8(disks[i])), static_cast<int>(i));
    const std::string partition = disks[i] + (std::isdigit(static_cast<unsigned char>(disks[i].back())) ? "p1" : "1");
    if (std::ifstream(partition).good() || access(partition.c_str(), F_OK) == 0) {
      EXPECT_EQ(storage_device_number(vq::text::from_utf8(partition)), static_cast<int>(i)) << partition;
    }
  }
}

}  // namespace
}  // namespace vq::device
