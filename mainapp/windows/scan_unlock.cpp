// MainWnd: a tile of a BitLocker-locked volume. The volume is scanned once
// it reads: the password box unlocks it (bitlocker_unlock_wnd.h), the disk
// list is read again so that the volume's letter leads to its decrypted
// mapping, and then the scan starts as for any volume. A cancelled box, or
// a volume that stays locked, starts nothing.
#include <string>
#include <utility>

#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/bitlocker_lock.h"
#include "mainapp/windows/bitlocker_unlock_wnd.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/scan_page_support.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"

using namespace vq::win;

void MainWnd::OnUnlockVolume(WParam, LParam) {
  if (!pending_unlock_)
    return;
  const PendingUnlock pending = *std::exchange(pending_unlock_, std::nullopt);
  const std::u16string path = pending.item->GetVolumePath();
  bool locked = true;
  // Unlocked meanwhile, by another program: nothing to ask.
  if (DetectVolumesLockBitLocker(path, &locked) != 0 || locked) {
    if (!ShowBitLockerUnlock(hwnd_, path, pending.item->GetName())) {
      WriteLog(kLogTrace, u"MainWnd::OnStartScanWithKey", __LINE__, u"volume still locked: no scan");
      unlock_pending_ = false;
      return;
    }
  }
  ScanAfterDiskRefresh(pending.item, pending.recycle_mode);
}

// The disk list is read on DISK; the scan starts behind it, so the volume
// table already knows the mapping when the scan opens the volume.
void MainWnd::ScanAfterDiskRefresh(std::shared_ptr<RecoveryItemInfo> item, bool recycle_mode) {
  refreshDisksDataInfo();
  const uint32_t ui = get_current_thread_id();
  ThreadPool::PostTask(ThreadSlot::Disk, [item = std::move(item), recycle_mode, ui] {
    ThreadPool::PostTask(ThreadSlot::UI, [item, recycle_mode] {
      MainWnd* wnd = CurrentMainWnd();
      if (wnd == nullptr)
        return;
      wnd->unlock_pending_ = false;
      wnd->StartScanWithItem(*item, recycle_mode);
    });
    // Queue 0 runs when the UI thread's loop goes idle: wake it.
    post_thread_message(ui, WM_NULL, 0, 0);
  });
}
