#include "platform/disks/bitlocker_unlock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/administrator.h"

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

  EXPECT_EQ(open_bitlocker_volume(tool, "/dev/sdb1", "wrong", true), kCryptsetupWrongPassphrase);
  EXPECT_EQ(open_bitlocker_volume(tool, "/dev/sdb1", "correct horse", true), 0);
  EXPECT_EQ(platform::read_whole_file(seen + ".args"), "bitlkOpen\n--key-file=-\n/dev/sdb1\nvaultiq-bitlk-sdb1\n");
  EXPECT_EQ(platform::read_whole_file(seen + ".input"), "correct horse");  // as given: no line end added
  EXPECT_EQ(platform::read_whole_file(seen + ".env").find("correct horse"), std::string::npos);
  EXPECT_EQ(open_bitlocker_volume(temp / "missing", "/dev/sdb1", "x", true), -1);

  // Not root: through a fake pkexec first on PATH, which writes down what it
  // runs and runs it, or refuses as a dismissed dialog does.
  const std::string bin = temp / "bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
  std::ofstream(bin + "/pkexec") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + seen + ".pkexec'\n[ -e '" +
                                        temp / "refuse" + "' ] && exit 126\nexec \"$@\"\n";
  ASSERT_EQ(::chmod((bin + "/pkexec").c_str(), 0700), 0);
  platform::ScopedEnv env;
  env.set("PATH", (bin + ":" + std::getenv("PATH")).c_str());
  std::remove((seen + ".input").c_str());
  EXPECT_EQ(open_bitlocker_volume(tool, "/dev/sdb1", "correct horse", false), 0);
  EXPECT_EQ(platform::read_whole_file(seen + ".pkexec"),
            tool + "\nbitlkOpen\n--key-file=-\n/dev/sdb1\nvaultiq-bitlk-sdb1\n");
  EXPECT_EQ(platform::read_whole_file(seen + ".input"), "correct horse");
  std::ofstream(temp / "refuse").close();
  EXPECT_EQ(open_bitlocker_volume(tool, "/dev/sdb1", "correct horse", false), platform::kConsentRefused);
}

TEST(BitLockerUnlock, OnlyABlockDeviceCanHaveAMapping) {
  platform::ScopedTempFolder temp;
  std::ofstream(temp / "file") << "x";
  EXPECT_FALSE(bitlocker_mapping_exists(temp / "file"));
  EXPECT_FALSE(bitlocker_mapping_exists(""));
}

}  // namespace
}  // namespace vq::disks
