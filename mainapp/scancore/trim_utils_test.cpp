#include "mainapp/scancore/trim_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(TrimUtilsTest, TheSystemSwitchIsOnlyReported) {
  const size_t mark = LogCapture::Mark();
  EXPECT_FALSE(DisableSsdTrim());
  const std::vector<vq::testing::LogLine> lines = LogCapture::LinesSince(mark);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const vq::testing::LogLine& line) {
    return line.function == u"DisableSsdTrim" && line.message.rfind(u"TRIM is switched by the administrator: ", 0) == 0;
  }));
  EXPECT_EQ(IsSsdTrimEnabled(), vq::disks::read_trim_switch().on());
}

}  // namespace
