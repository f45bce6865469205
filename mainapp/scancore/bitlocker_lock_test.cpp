#include "mainapp/scancore/bitlocker_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/log_capture_test_support.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "platform/disks/volume_images_test_support.h"
#include "platform/disks/volume_table.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::testing::LogCapture;
namespace images = vq::disks::testing;

constexpr char kPassphrase[] = "correct horse battery staple";

// Two volumes as the table lists them: Q a locked BitLocker volume, R a FAT
// volume. The fake cryptsetup records what it got and "unlocks" Q (makes
// its mapping appear) for the right passphrase only.
class BitLockerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_RUNTIME_DIR", temp_.path().c_str());
    locked_image_ = temp_ / "bitlocker.img";
    ASSERT_TRUE(images::write_bitlocker_volume(locked_image_, 0));
    ASSERT_EQ(::truncate(locked_image_.c_str(), 8 * images::kMiB), 0);
    const std::string plain = temp_ / "plain.img";
    ASSERT_TRUE(images::write_bytes(plain, 0, images::fat_boot_sector(false, 1, "PLAIN")));
    ASSERT_EQ(::truncate(plain.c_str(), images::kFat16Bytes), 0);
    vq::disks::EnumerationOptions options;
    options.system_disks = false;
    options.device_map = vq::device::parse_device_map("Q=" + locked_image_ + ";R=" + plain);
    for (const vq::disks::Volume& v : vq::disks::VolumeTable::instance().refresh(options)->volumes)
      (v.letter == 'Q' ? locked_ : plain_) = Utf8ToWide("\\\\?\\Volume" + v.id + "\\");

    const std::string tool = temp_ / "cryptsetup";
    std::ofstream(tool) << "#!/bin/sh\n"
                           "printf '%s\\n' \"$@\" > '" +
                               temp_ / "args" +
                               "'\n"
                               "[ \"$(cat)\" = '" +
                               kPassphrase +
                               "' ] || exit 2\n"
                               ": > '" +
                               temp_ / "mapping" + "'\n";
    ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
    SetBitLockerSystemForTesting(tool, [this](const std::string& device) {
      return device == locked_image_ && ::access((temp_ / "mapping").c_str(), F_OK) == 0;
    });
  }
  void TearDown() override { SetBitLockerSystemForTesting({}, {}); }

  vq::platform::ScopedTempFolder temp_;
  vq::platform::ScopedEnv env_;
  std::string locked_image_;
  std::u16string locked_, plain_;
};

TEST_F(BitLockerTest, TheLockOfListedVolumes) {
  struct Case {
    const char* name;
    std::u16string paths;
    int32_t result;
    bool locked;
  };
  const Case cases[] = {
      {"a locked BitLocker volume", locked_, 0, true},
      {"a volume that is not encrypted", plain_, 0, false},
      {"several, the locked one last", plain_ + u"\r\n" + locked_ + u"\r\n", 0, true},
      {"trailing backslashes make no difference", locked_ + u"\\\\\\", 0, true},
      {"a volume nobody listed", u"\\\\?\\Volume{01234567-89AB-CDEF-0123-456789ABCDEF}\\", kVolumeUnknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool locked = !c.locked;
    EXPECT_EQ(DetectVolumesLockBitLocker(c.paths, &locked), c.result);
    EXPECT_EQ(locked, c.locked);
  }
  bool untouched = true;
  EXPECT_EQ(DetectVolumesLockBitLocker(u"", &untouched), kMissingArgument);
  EXPECT_EQ(DetectVolumesLockBitLocker(u"\r\n", &untouched), kMissingArgument);
  EXPECT_TRUE(untouched);
  EXPECT_EQ(DetectVolumesLockBitLocker(locked_, nullptr), kMissingArgument);
}

TEST_F(BitLockerTest, UnlockingGivesThePassphraseToCryptsetupAndNothingElse) {
  const size_t mark = LogCapture::Mark();
  EXPECT_EQ(BitLockerUnLock(locked_, u"wrong"), kBitLockerStillLocked);
  EXPECT_EQ(BitLockerUnLock(locked_, Utf8ToWide(kPassphrase)), 0);
  EXPECT_EQ(vq::platform::read_whole_file(temp_ / "args"),
            "bitlkOpen\n--key-file=-\n" + locked_image_ + "\nvaultiq-bitlk-bitlocker_img\n");
  bool locked = true;
  EXPECT_EQ(DetectVolumesLockBitLocker(locked_, &locked), 0);
  EXPECT_FALSE(locked);
  EXPECT_EQ(BitLockerUnLock(plain_, u"anything"), 0);  // nothing to unlock
  EXPECT_TRUE(LogCapture::Has(mark, u"BitLockerTryUnLock", u"Backup Get LockStatus Lock: 1"));
  for (const vq::testing::LogLine& line : LogCapture::LinesSince(mark)) {
    EXPECT_EQ(line.message.find(Utf8ToWide(kPassphrase)), std::u16string::npos);
    EXPECT_EQ(line.message.find(u"wrong"), std::u16string::npos);
  }
  EXPECT_EQ(BitLockerTryUnLock(u"", u"x", true), kMissingArgument);
}

// A tool that never got as far as the passphrase says nothing of it: the
// unlock failed, it was not a wrong passphrase.
TEST_F(BitLockerTest, AToolThatCouldNotTryIsNoWrongPassphrase) {
  const auto mapping = [this](const std::string& device) {
    return device == locked_image_ && ::access((temp_ / "mapping").c_str(), F_OK) == 0;
  };
  SetBitLockerSystemForTesting(temp_ / "missing-cryptsetup", mapping);
  EXPECT_EQ(BitLockerUnLock(locked_, Utf8ToWide(kPassphrase)), kBitLockerUnlockFailed);
  // Not root, and the administrator's consent refused (a fake pkexec first
  // on PATH).
  const std::string bin = temp_ / "bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
  std::ofstream(bin + "/pkexec") << "#!/bin/sh\nexit 126\n";
  ASSERT_EQ(::chmod((bin + "/pkexec").c_str(), 0700), 0);
  env_.set("PATH", (bin + ":" + std::getenv("PATH")).c_str());
  SetBitLockerSystemForTesting(temp_ / "cryptsetup", mapping, false);
  EXPECT_EQ(BitLockerUnLock(locked_, Utf8ToWide(kPassphrase)), kBitLockerUnlockFailed);
  EXPECT_NE(::access((temp_ / "args").c_str(), F_OK), 0) << "cryptsetup ran without consent";
}

TEST_F(BitLockerTest, TheUnlockRunsOnTheDiskQueueNotTheCaller) {
  ThreadPool::StartAllHandPumpedForTesting();
  std::optional<int32_t> result;
  BitLockerUnLockOnWorker(locked_, Utf8ToWide(kPassphrase), [&](int32_t r) { result = r; });
  // Back at once: cryptsetup has not even started.
  EXPECT_NE(::access((temp_ / "args").c_str(), F_OK), 0);
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk), 1);
  EXPECT_EQ(::access((temp_ / "args").c_str(), F_OK), 0);
  EXPECT_FALSE(result);  // the answer waits for the UI queue
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::UI), 1);
  EXPECT_EQ(result, 0);
  ThreadPool::StopAll();
}

}  // namespace
