#include "mainapp/scancore/bitlocker_lock.h"

#include <string.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "platform/disks/bitlocker_unlock.h"
#include "platform/disks/volume_table.h"
#include "platform/process/administrator.h"
#include "platform/text/split.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"

namespace {

struct BitLockerSystem {
  std::string tool;
  std::function<bool(const std::string&)> mapping_exists;
  bool root = false;
};

std::mutex g_system_lock;
std::optional<BitLockerSystem> g_system_for_testing;

BitLockerSystem CurrentSystem() {
  std::lock_guard lock(g_system_lock);
  if (g_system_for_testing)
    return *g_system_for_testing;
  return {vq::disks::system_cryptsetup(),
          [](const std::string& device) { return vq::disks::bitlocker_mapping_exists(device); },
          vq::platform::runs_as_root()};
}

std::u16string_view WithoutTrailingBackslashes(std::u16string_view path) {
  while (!path.empty() && path.back() == u'\\')
    path.remove_suffix(1);
  return path;
}

// 0 with `state` 1 (locked) or 0, or kVolumeUnknown.
int32_t ReadLockState(std::u16string_view volume_path, const BitLockerSystem& system, int* state, std::string* device) {
  const std::optional<vq::disks::Volume> volume =
      vq::disks::VolumeTable::instance().volume_by_path(WithoutTrailingBackslashes(volume_path));
  if (!volume)
    return kVolumeUnknown;
  *state = volume->bitlocker && !system.mapping_exists(volume->bitlocker_device) ? 1 : 0;
  *device = volume->bitlocker_device;
  return 0;
}

void Wipe(std::string& secret) {
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

// A passphrase on its way to the worker: wiped however the task ends, run or
// dropped by a stopping queue.
struct PendingPassphrase {
  std::u16string text;
  ~PendingPassphrase() { explicit_bzero(text.data(), text.size() * sizeof(char16_t)); }
};

}  // namespace

int32_t DetectVolumesLockBitLocker(std::u16string_view volume_paths, bool* locked) {
  if (locked == nullptr)
    return kMissingArgument;
  while (!volume_paths.empty() && (volume_paths.back() == u'\r' || volume_paths.back() == u'\n'))
    volume_paths.remove_suffix(1);
  const std::vector<std::u16string_view> paths = vq::text::split(volume_paths, u"\r\n", vq::text::EmptyPieces::keep);
  if (volume_paths.empty() || paths.empty()) {
    WriteLog(kLogError, u"DetectVolumesLockBitLocker", __LINE__,
             u"Volume DetectVolumesLockBitLocker SplitString error");
    return kMissingArgument;
  }
  *locked = false;
  const BitLockerSystem system = CurrentSystem();
  int32_t result = 0;
  for (const std::u16string_view path : paths) {
    if (path.empty())
      continue;
    int state = 0;
    std::string device;
    result = ReadLockState(path, system, &state, &device);
    if (result != 0) {
      WriteLog(kLogError, u"DetectVolumesLockBitLocker", __LINE__,
               u"Backup ExecEncryptableVolumeMethod GetLockStatus: %d", result);
      break;
    }
    if (state != 0) {
      *locked = true;
      break;
    }
  }
  return result;
}

int32_t BitLockerTryUnLock(std::u16string_view volume_path, std::u16string_view passphrase, bool may_unlock) {
  if (WithoutTrailingBackslashes(volume_path).empty())
    return kMissingArgument;
  const BitLockerSystem system = CurrentSystem();
  int state = 0;
  std::string device;
  const int32_t read = ReadLockState(volume_path, system, &state, &device);
  if (read != 0) {
    WriteLog(kLogError, u"BitLockerTryUnLock", __LINE__, u"Backup ExecEncryptableVolumeMethod GetLockStatus: %d", read);
    return read;
  }
  WriteLog(kLogError, u"BitLockerTryUnLock", __LINE__, u"Backup Get LockStatus Lock: %d", state);
  if (state == 0)
    return 0;
  if (!may_unlock)
    return kBitLockerStillLocked;
  WriteLog(kLogError, u"BitLockerTryUnLock", __LINE__, u"Backup Unlock by cryptsetup");
  std::string secret = WideToUtf8String(passphrase);
  const int exit_code = vq::disks::open_bitlocker_volume(system.tool, device, secret, system.root);
  Wipe(secret);
  WriteLog(kLogError, u"BitLockerTryUnLock", __LINE__, u"cryptsetup ended with %d", exit_code);
  const int32_t after = BitLockerTryUnLock(volume_path, {}, false);
  // Still locked after a tool that did not get as far as the passphrase:
  // that is no wrong passphrase.
  if (after == kBitLockerStillLocked && exit_code != 0 && exit_code != vq::disks::kCryptsetupWrongPassphrase)
    return kBitLockerUnlockFailed;
  return after;
}

int32_t BitLockerUnLock(std::u16string_view volume_path, std::u16string_view passphrase) {
  return BitLockerTryUnLock(WithoutTrailingBackslashes(volume_path), passphrase, true);
}

void BitLockerUnLockOnWorker(std::u16string volume_path, std::u16string passphrase,
                             std::function<void(int32_t result)> done) {
  // The unlock waits for cryptsetup's key derivation: never on the UI thread.
  auto secret = std::make_shared<PendingPassphrase>();
  // A copy, not a move: a moved-from string is empty but may still hold a
  // short passphrase in its own buffer, which the wipe would then miss.
  secret->text = passphrase;
  explicit_bzero(passphrase.data(), passphrase.size() * sizeof(char16_t));
  const uint32_t ui = vq::win::get_current_thread_id();
  ThreadPool::PostTask(ThreadSlot::Disk, [path = std::move(volume_path), secret, done = std::move(done), ui] {
    const int32_t result = BitLockerUnLock(path, secret->text);
    ThreadPool::PostTask(ThreadSlot::UI, [done, result] { done(result); });
    // Queue 0 runs when the UI thread's loop goes idle: wake it.
    vq::win::post_thread_message(ui, vq::win::WM_NULL, 0, 0);
  });
}

void SetBitLockerSystemForTesting(std::string tool, std::function<bool(const std::string& device)> mapping_exists,
                                  bool root) {
  std::lock_guard lock(g_system_lock);
  if (tool.empty())
    g_system_for_testing.reset();
  else
    g_system_for_testing = BitLockerSystem{std::move(tool), std::move(mapping_exists), root};
}
