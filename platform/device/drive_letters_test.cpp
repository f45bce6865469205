#include "platform/device/drive_letters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/device/device_map.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/settings/settings_store.h"

namespace vq::device {
namespace {

constexpr char16_t kConfigKey[] = u"Software\\Corvix\\Vaultiq\\Config";

class DriveLettersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_RUNTIME_DIR", (temp_ / "run").c_str());
    env_.set("XDG_CONFIG_HOME", (temp_ / "config").c_str());
    env_.set("XDG_CACHE_HOME", (temp_ / "cache").c_str());
    env_.set("VQ_DEVICE_MAP", nullptr);
    ::mkdir((temp_ / "run").c_str(), 0700);
  }
  platform::ScopedTempFolder temp_;
  platform::ScopedEnv env_;
};

TEST_F(DriveLettersTest, PublishedLettersResolveWhatTheMapsLeave) {
  struct Case {
    const char* name;
    const char* environment;  // VQ_DEVICE_MAP, or null
    const char16_t* setting;  // "deviceMap", or null
    std::u16string device;
    const char* expected;  // null: not resolved
  };
  const Case cases[] = {
      {"a published letter", nullptr, nullptr, u"\\\\.\\D:", "/dev/sdb1"},
      {"the other prefix", nullptr, nullptr, u"\\\\?\\d:", "/dev/sdb1"},
      {"a letter nobody gave", nullptr, nullptr, u"\\\\.\\Q:", nullptr},
      {"the setting before the published letter", nullptr, u"D=/imgs/d.img", u"\\\\.\\D:", "/imgs/d.img"},
      {"the variable before the setting", "D=/imgs/env.img", u"D=/imgs/d.img", u"\\\\.\\D:", "/imgs/env.img"},
      {"the setting names a disk", nullptr, u"PhysicalDrive9=/imgs/disk.img", u"\\\\.\\PhysicalDrive9",
       "/imgs/disk.img"},
  };
  ASSERT_TRUE(publish_drive_letters({{"D", {"/dev/sdb1", 0}}, {"E", {"/dev/dm-0", 0}}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedEnv env;
    env.set("VQ_DEVICE_MAP", c.environment);
    platform::SettingsStore store = platform::SettingsStore::current_user();
    if (c.setting) {
      ASSERT_EQ(store.set_string(kConfigKey, u"deviceMap", c.setting), platform::SettingsStatus::Ok);
    }
    const std::optional<DeviceTarget> target = resolve_device(c.device);
    if (c.expected) {
      ASSERT_TRUE(target);
      EXPECT_EQ(target->path, c.expected);
    } else {
      EXPECT_FALSE(target);
    }
    (void)store.delete_value(kConfigKey, u"deviceMap");
  }
}

TEST_F(DriveLettersTest, ANewPublicationReplacesTheOldOneWhole) {
  ASSERT_TRUE(publish_drive_letters({{"D", {"/dev/sdb1", 0}}, {"E", {"/dev/sdc1", 0}}}));
  ASSERT_TRUE(publish_drive_letters({{"F", {"/dev/sdd1", 0}}}));
  const std::vector<DeviceMapEntry> letters = published_drive_letters();
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].key, "F");
  EXPECT_EQ(letters[0].target.path, "/dev/sdd1");
  EXPECT_FALSE(resolve_device(u"\\\\.\\D:"));
}

TEST_F(DriveLettersTest, OnlyLettersArePublishedAndRead) {
  // A disk number never comes from the letter file: disks are numbered by
  // whole_disks() or the maps.
  ASSERT_TRUE(
      publish_drive_letters({{"PHYSICALDRIVE7", {"/dev/sdz", 0}}, {"G", {"/dev/a;b", 0}}, {"H", {"/dev/h", 0}}}));
  const std::vector<DeviceMapEntry> letters = published_drive_letters();
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].key, "H");
}

}  // namespace
}  // namespace vq::device
