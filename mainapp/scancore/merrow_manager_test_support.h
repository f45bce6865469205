// The disk model's tests: a headless desktop with the main window and the
// two folder pickers the model posts to, the language texts it names items
// with, and a counter of the messages each window got.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "mainapp/foundation/ui_texts.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "platform/window/copy_data.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace vq::testing {

// The main window hands the disks-and-volumes document to the model, as the
// real one does.
// The two language texts the model names items with.
inline std::u16string DiskModelText(const char16_t* key) {
  const std::u16string_view k(key);
  if (k == u"STRID_LOCAL_RECOVERY_LOST_DRIVE")
    return u"Lost Partition %d";
  if (k == u"STRID_DEFAULT_VOLUME_LABEL")
    return u"Local Disk";
  return {};
}

inline win::LResult DiskModelMainWindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  if (message == win::WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const win::CopyDataStruct*>(lparam);
    if (cds && cds->dw_data == COPYDATA_DISK_INFO && cds->lp_data && cds->cb_data > 0)
      return MerrowManager::GetInstance().GetDisksInfo(static_cast<const char*>(cds->lp_data), cds->cb_data - 1);
    return 0;
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

class DiskModelWindows {
 public:
  DiskModelWindows() {
    SetUiTextLookup(&DiskModelText);
    win::register_class(win::WndClass{0, DiskModelMainWindowProc, {}, kMainWindowClass});
    for (const char16_t* name : {kSelectScanFolderWindowClass, kSelectRecoveryFolderWindowClass})
      win::register_class(win::WndClass{0, win::def_window_proc, {}, name});
    main_ = win::create_window_ex(0, kMainWindowClass, u"", 0, 0, 0, 10, 10, win::Hwnd{}, 0, nullptr);
    VaultiqMainApp::GetInstance().SetMainHwnd(main_);
  }
  ~DiskModelWindows() {
    SetUiTextLookup(nullptr);
    VaultiqMainApp::GetInstance().SetMainHwnd(win::Hwnd{});
    for (win::Hwnd w : {main_, scan_folder_, recovery_folder_})
      if (w)
        win::destroy_window(w);
    MerrowManager::GetInstance().ResetForTesting();
  }
  void OpenFolderPickers() {
    scan_folder_ =
        win::create_window_ex(0, kSelectScanFolderWindowClass, u"", 0, 0, 0, 10, 10, win::Hwnd{}, 0, nullptr);
    recovery_folder_ =
        win::create_window_ex(0, kSelectRecoveryFolderWindowClass, u"", 0, 0, 0, 10, 10, win::Hwnd{}, 0, nullptr);
  }
  // How many `message`s wait for the window; they are taken.
  static int Take(win::Hwnd window, uint32_t message) {
    int count = 0;
    win::Msg msg;
    while (window && win::peek_message(&msg, window, message, message, win::PM_REMOVE))
      ++count;
    return count;
  }
  win::Hwnd main() const { return main_; }
  win::Hwnd scan_folder() const { return scan_folder_; }
  win::Hwnd recovery_folder() const { return recovery_folder_; }

 private:
  win::HeadlessDesktop desktop_;
  win::Hwnd main_, scan_folder_, recovery_folder_;
};

}  // namespace vq::testing
