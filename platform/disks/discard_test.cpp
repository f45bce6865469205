#include "platform/disks/discard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::disks {
namespace {

TEST(Discard, TheSwitchIsOnForTheTimerOrAMountWithDiscard) {
  struct Case {
    const char* name;
    bool timer;
    std::vector<std::string> mountinfo_lines;
    bool on;
    std::vector<std::string> online;
    const char* description;
  };
  const std::string root = "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard,resuid=65534";
  const std::string data = "40 28 8:17 / /media/u/My\\040Data rw,relatime - vfat /dev/sdb1 rw,fmask=0022";
  const Case cases[] = {
      {"nothing sends discards", false, {data}, false, {}, ""},
      {"the periodic timer", true, {data}, true, {}, "periodic TRIM: as root, systemctl disable --now fstrim.timer"},
      {"a file system mounted with discard",
       false,
       {root, data},
       true,
       {"/"},
       "online TRIM on /: as root, mount -o remount,nodiscard /"},
      {"both",
       true,
       {root},
       true,
       {"/"},
       "periodic TRIM: as root, systemctl disable --now fstrim.timer; online TRIM on /: as root, mount -o "
       "remount,nodiscard /"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedTempFolder temp;
    std::ofstream mountinfo(temp / "mountinfo");
    for (const std::string& line : c.mountinfo_lines)
      mountinfo << line << "\n";
    mountinfo.close();
    if (c.timer) {
      std::filesystem::create_directories(temp / "systemd/timers.target.wants");
      std::filesystem::create_symlink("/lib/systemd/system/fstrim.timer",
                                      temp / "systemd/timers.target.wants/fstrim.timer");
    }
    const TrimSwitch trim = read_trim_switch(temp / "mountinfo", temp / "systemd");
    EXPECT_EQ(trim.on(), c.on);
    EXPECT_EQ(trim.online_mounts, c.online);
    EXPECT_EQ(describe_trim_switch(trim), c.description);
  }
}

TEST(Discard, ADiskAcceptsDiscardsWhenItsLimitIsAboveZero) {
  platform::ScopedTempFolder sys;
  std::filesystem::create_directories(sys / "block/sda/queue");
  std::filesystem::create_directories(sys / "block/sdb/queue");
  std::ofstream(sys / "block/sda/queue/discard_max_bytes") << "2147450880\n";
  std::ofstream(sys / "block/sdb/queue/discard_max_bytes") << "0\n";
  EXPECT_EQ(discard_max_bytes(sys.path(), "sda"), 2147450880u);
  EXPECT_EQ(discard_max_bytes(sys.path(), "sdb"), 0u);
  EXPECT_EQ(discard_max_bytes(sys.path(), "sdc"), 0u);
  EXPECT_FALSE(device_accepts_discards(sys / "block/sda/queue/discard_max_bytes"));  // not a device
  EXPECT_FALSE(device_accepts_discards(""));
}

}  // namespace
}  // namespace vq::disks
