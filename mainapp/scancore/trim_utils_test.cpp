#include "mainapp/scancore/trim_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/log_capture_test_support.h"
#include "platform/device/device_map.h"
#include "platform/disks/discard.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::testing::LogCapture;

class TrimUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(temp_ / "a.img") << "a";
    std::ofstream(temp_ / "b.img") << "b";
    env_.set("VQ_DEVICE_MAP", ("PhysicalDrive7=" + temp_ / "a.img" + ";PhysicalDrive2=" + temp_ / "b.img").c_str());
  }
  vq::platform::ScopedTempFolder temp_;
  vq::platform::ScopedEnv env_;
};

TEST_F(TrimUtilsTest, EachDriveIsNamedByItsOwnNumberNotItsPlaceInTheList) {
  EXPECT_EQ(PhysicalDrivePaths({temp_ / "a.img", temp_ / "b.img", temp_ / "missing.img", temp_ / "a.img"}),
            (std::vector<std::u16string>{u"\\\\.\\PhysicalDrive7", u"\\\\.\\PhysicalDrive2"}));
  const std::vector<std::u16string> present = EnumPhysicalDrives();
  EXPECT_NE(std::find(present.begin(), present.end(), u"\\\\.\\PhysicalDrive7"), present.end());
  EXPECT_NE(std::find(present.begin(), present.end(), u"\\\\.\\PhysicalDrive2"), present.end());
}

TEST_F(TrimUtilsTest, OnlyADiskThatTakesDiscardsHasTrim) {
  EXPECT_FALSE(IsDeviceTrimEnabled(u"\\\\.\\PhysicalDrive7"));  // an image
  EXPECT_FALSE(IsDeviceTrimEnabled(u"\\\\.\\Q:"));              // nothing behind it
  EXPECT_FALSE(IsDeviceTrimEnabled(u"/nonexistent/disk"));
  env_.set("VQ_DEVICE_MAP", nullptr);
  for (const std::string& disk : vq::device::whole_disks()) {
    SCOPED_TRACE(disk);
    const bool takes_discards = vq::disks::discard_max_bytes("/sys", disk.substr(disk.rfind('/') + 1)) > 0;
    EXPECT_EQ(IsDeviceTrimEnabled(vq::text::from_utf8(disk)), takes_discards);
  }
}

// Switching TRIM off with fakes of pkexec and systemctl first on PATH:
// pkexec writes down what it was asked and says yes (runs it) or no (126),
// systemctl takes the timer's unit link away. Mounts with "discard" stay.
TEST_F(TrimUtilsTest, DisablingStopsTheTimerWithTheAdministratorsConsentAndReportsDiscardMounts) {
  const std::string bin = temp_ / "bin";
  std::filesystem::create_directories(bin);
  const auto script = [&](const std::string& name, const std::string& body) {
    std::ofstream(bin + "/" + name) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << temp_ / (name + ".args") << "'\n"
                                    << body;
    std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
  };
  script("pkexec", "[ -e '" + temp_ / "refuse" + "' ] && exit 126\nexec \"$@\"\n");
  script("systemctl", "[ \"$*\" = 'disable --now fstrim.timer' ] && rm '" +
                          temp_ / "systemd/timers.target.wants/fstrim.timer" + "'\nexit 0\n");
  env_.set("PATH", (bin + ":" + std::getenv("PATH")).c_str());
  struct Case {
    const char* name;
    bool timer, discard_mount, root, refuse;
    bool off;
    bool timer_after;
    const char* pkexec_args;  // null: not run
    const char* systemctl_args;
  };
  const char* const kStop = "disable\n--now\nfstrim.timer\n";
  const std::string through_pkexec = std::string("systemctl\n") + kStop;
  const Case cases[] = {
      {"consent given", true, false, false, false, true, false, through_pkexec.c_str(), kStop},
      {"consent refused", true, false, false, true, false, true, through_pkexec.c_str(), nullptr},
      {"as root: no dialog", true, false, true, false, true, false, nullptr, kStop},
      {"a mount with discard stays", true, true, false, false, false, false, through_pkexec.c_str(), kStop},
      {"only a mount with discard: nothing to ask", false, true, false, false, false, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : {"pkexec.args", "systemctl.args", "refuse", "systemd"})
      std::filesystem::remove_all(temp_ / file);
    if (c.refuse)
      std::ofstream(temp_ / "refuse").close();
    if (c.timer) {
      std::filesystem::create_directories(temp_ / "systemd/timers.target.wants");
      std::filesystem::create_symlink("/lib/systemd/system/fstrim.timer",
                                      temp_ / "systemd/timers.target.wants/fstrim.timer");
    }
    std::ofstream(temp_ / "mountinfo") << "40 28 8:17 / /media/u/data rw,relatime - vfat /dev/sdb1 rw\n"
                                       << (c.discard_mount ? "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
                                                           : "");
    SetTrimSystemForTesting(temp_ / "mountinfo", temp_ / "systemd", c.root);
    const size_t mark = LogCapture::Mark();
    EXPECT_EQ(DisableSsdTrim(), c.off);
    const SsdTrimState state = ReadSsdTrimState();
    EXPECT_EQ(state.periodic, c.timer_after);
    EXPECT_EQ(state.online_mounts, c.discard_mount ? std::vector<std::u16string>{u"/"} : std::vector<std::u16string>{});
    EXPECT_EQ(IsSsdTrimEnabled(), !c.off);
    EXPECT_EQ(vq::platform::read_whole_file(temp_ / "pkexec.args"), c.pkexec_args ? c.pkexec_args : "");
    EXPECT_EQ(vq::platform::read_whole_file(temp_ / "systemctl.args"), c.systemctl_args ? c.systemctl_args : "");
    EXPECT_EQ(LogCapture::Has(mark, u"DisableSsdTrim",
                              u"TRIM is still on: online TRIM on /: as root, mount -o "
                              u"remount,nodiscard /"),
              c.discard_mount);
  }
  SetTrimSystemForTesting({}, {}, false);
}

}  // namespace
