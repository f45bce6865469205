// The disk model on a real disk of this machine: an image attached as a
// loop device. Needs root; skips without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/system_utils.h"
#include "common/text_utils.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/scancore/merrow_manager_test_support.h"
#include "platform/device/device_map.h"
#include "platform/device/device_number.h"
#include "platform/disks/loop_device_test_support.h"
#include "platform/disks/volume_images_test_support.h"
#include "platform/disks/volume_table.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::disks::testing::kMiB;
using vq::disks::testing::LoopDevice;
using vq::testing::DiskModelWindows;
using namespace vq::win;

constexpr uint32_t kGiveUp = WM_APP + 1;

// Runs this thread's messages until `message` is posted to `window`, or
// `limit` passes; false then.
bool WaitForPosted(Hwnd window, uint32_t message, std::chrono::seconds limit) {
  const uint32_t me = get_current_thread_id();
  std::mutex mutex;
  std::condition_variable stop;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!stop.wait_for(lock, limit, [&] { return done; }))
      post_thread_message(me, kGiveUp, 0, 0);
  });
  bool got = false;
  Msg msg;
  while (get_message(&msg, Hwnd{}, 0, 0) > 0) {
    if (msg.hwnd == window && msg.message == message) {
      got = true;
      break;
    }
    if (!msg.hwnd && msg.message == kGiveUp)
      break;
    dispatch_message(&msg);
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  stop.notify_all();
  watchdog.join();
  return got;
}

// An MBR disk of 73 MiB: a FAT32 volume, an unformatted partition of 16 MiB
// and 16 MiB of free space at the end.
std::string disk_image(const vq::platform::ScopedTempFolder& temp) {
  const std::string path = temp / "disk.img";
  EXPECT_TRUE(vq::device::testing::write_mbr(path, 512, {{2048, 81920, 0x0C}, {83968, 32768, 0x83}}));
  EXPECT_TRUE(
      vq::disks::testing::write_bytes(path, kMiB, vq::disks::testing::fat_boot_sector(true, 0x5EED0001, "DATA")));
  EXPECT_EQ(::truncate(path.c_str(), 73 * kMiB), 0);
  return path;
}

TEST(DiskModelOnALoopDevice, ShowsTheVolumeAndTwoLostRegionsAndOneChangeWhenDetached) {
  const std::string unavailable = LoopDevice::Unavailable();
  if (!unavailable.empty())
    GTEST_SKIP() << "needs a loop device: " << unavailable;
  vq::platform::ScopedTempFolder temp;
  vq::platform::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", temp.path().c_str());
  env.set("VQ_DEVICE_MAP", nullptr);
  DiskModelWindows windows;
  LoopDevice loop(disk_image(temp), {{1, kMiB, 40 * kMiB}, {2, 41 * kMiB, 16 * kMiB}});
  if (loop.device().empty())
    GTEST_SKIP() << "no loop device could be attached here";

  MerrowManager& model = MerrowManager::GetInstance();
  model.SetLockCheckForTesting([](const std::u16string&) { return false; });
  model.SetKernelEventsForTesting(true);
  ASSERT_TRUE(model.InitMerrowManager());
  ASSERT_TRUE(model.EnumVdsToJson());  // sends the document; the window hands it to the model

  std::u16string disk_id;
  for (const vq::disks::Disk& d : vq::disks::VolumeTable::instance().current()->disks) {
    if (d.device == loop.device())
      disk_id = vq::text::from_utf8(d.id);
  }
  ASSERT_FALSE(disk_id.empty()) << loop.device() << " is not among the disks";
  auto on_loop = [&](const RecoveryItemList& items) {
    RecoveryItemList mine;
    for (const auto& item : items)
      if (item->GetDiskId() == disk_id)
        mine.push_back(item);
    return mine;
  };
  const RecoveryItemList volumes = on_loop(model.GetLocalVolumes());
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0]->GetName(), volumes[0]->GetDriveLetter() + u":DATA");
  EXPECT_EQ(volumes[0]->GetTotalSize(), static_cast<int64_t>(40 * kMiB));
  EXPECT_EQ(volumes[0]->GetDiskOffset(disk_id), static_cast<int64_t>(kMiB));
  // The letter leads the engine to the partition.
  const auto target = vq::device::resolve_device(u"\\\\.\\" + volumes[0]->GetDriveLetter() + u":");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->path, loop.partition(1));
  const RecoveryItemList lost = on_loop(model.GetLocalLostVolumes());
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_EQ(lost[0]->GetDiskOffset(disk_id), static_cast<int64_t>(41 * kMiB));  // the unformatted partition
  EXPECT_EQ(lost[1]->GetDiskOffset(disk_id), static_cast<int64_t>(57 * kMiB));  // the free space
  for (const auto& region : lost) {
    EXPECT_EQ(region->GetKind(), kRecoveryItemLostRegion);
    EXPECT_EQ(region->GetTotalSize(), static_cast<int64_t>(16 * kMiB));
  }
  EXPECT_EQ(model.GetDiskMap().at(disk_id), GetStorageDeviceNumber(vq::text::from_utf8(loop.device())));
  EXPECT_EQ(DiskModelWindows::Take(windows.main(), WM_DISK_INFO_LOADED), 1);

  loop.Detach();
  EXPECT_TRUE(WaitForPosted(windows.main(), WM_VDS_CHANGED, std::chrono::seconds(10)));
  model.ReleaseVdsService();  // hands over whatever came after: nothing, for one detach
  EXPECT_EQ(DiskModelWindows::Take(windows.main(), WM_VDS_CHANGED), 0);
}

}  // namespace
