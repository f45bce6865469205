#include "platform/disks/bitlocker_unlock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::disks {
namespace {

TEST(BitLockerUnlock, MappingNamesArePlainNames) {
  struct Case {
    const char* device;
    const char* name;
  };
  const Case cases[] = {
      {"/dev/sdb1", "vaultiq-bitlk-sdb1"},
      {"/dev/nvme0n1p3", "vaultiq-bitlk-nvme0n1p3"},
      {"/dev/disk/by-id/usb-A B:0-part1", "vaultiq-bitlk-usb-A_B_0-part1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(bitlocker_mapping_name(c.device), c.name);
  }
}

TEST(BitLockerUnlock, ThePassphraseTravelsOnTheToolsInputOnly) {
  platform::ScopedTempFolder temp;
  const std::string tool = temp / "cryptsetup", seen = temp / "seen";
  std::ofstream(tool) << "#!/bin/sh\n"
                         "printf '%s\\n' \"$@\" > '" +
                             seen +
                             ".args'\n"
                             "env > '" +
                             seen +
                             ".env'\n"
                             "cat > '" +
                             seen +
                             ".input'\n"
                             "[ \"$(cat '" +
                             seen +
                             ".input')\" = 'correct horse' ] && exit 0\n"
                             "exit 2\n";
  ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);

  EXPECT_EQ(open_bitlocker_volume(tool, "/dev/sdb1", "wrong"), 2);
  EXPECT_EQ(open_bitlocker_volume(tool, "/dev/sdb1", "correct horse"), 0);
  EXPECT_EQ(platform::read_whole_file(seen + ".args"), "bitlkOpen\n--key-file=-\n/dev/sdb1\nvaultiq-bitlk-sdb1\n");
  EXPECT_EQ(platform::read_whole_file(seen + ".input"), "correct horse");  // as given: no line end added
  EXPECT_EQ(platform::read_whole_file(seen + ".env").find("correct horse"), std::string::npos);
  EXPECT_EQ(open_bitlocker_volume(temp / "missing", "/dev/sdb1", "x"), -1);
}

TEST(BitLockerUnlock, OnlyABlockDeviceCanHaveAMapping) {
  platform::ScopedTempFolder temp;
  std::ofstream(temp / "file") << "x";
  EXPECT_FALSE(bitlocker_mapping_exists(temp / "file"));
  EXPECT_FALSE(bitlocker_mapping_exists(""));
}

}  // namespace
}  // namespace vq::disks
