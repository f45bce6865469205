#include "mainapp/scancore/global_state_manager.h"

#include "common/log_writer.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"

GlobalStateManager& GlobalStateManager::GetInstance() {
  static GlobalStateManager hub;
  return hub;
}

void GlobalStateManager::AddViewRefreshObserver(ViewRefreshObserver* observer, bool append) {
  Add(view_observers_, observer, append);
}
void GlobalStateManager::AddScanStateObserver(ScanSateRefreshObserver* observer, bool append) {
  Add(scan_state_observers_, observer, append);
}
void GlobalStateManager::AddContextInfoObserver(ContextInfoRefreshObserver* observer, bool append) {
  Add(context_observers_, observer, append);
}
void GlobalStateManager::AddShowTypeObserver(ScanResultShowTypeRefreshObserver* observer, bool append) {
  Add(show_type_observers_, observer, append);
}
void GlobalStateManager::AddDisplayModeObserver(ScanResultDisplayModeRefreshObserver* observer, bool append) {
  Add(display_mode_observers_, observer, append);
}
void GlobalStateManager::AddThumbObserver(ThumbRefreshObserver* observer, bool append) {
  Add(thumb_observers_, observer, append);
}
void GlobalStateManager::AddSortStateObserver(SortSateRefreshObserver* observer, bool append) {
  Add(sort_observers_, observer, append);
}

void GlobalStateManager::SetScanState(int state) {
  const bool starts_a_scan = state == ScanState_Scanning || state == ScanState_DeepScanning;
  if (state == scan_state_ || (scan_state_ == ScanState_No && !starts_a_scan)) {
    VQ_LOG(kLogTrace, u"return where scan_state_ %d, state %d", scan_state_, state);
    return;
  }
  scan_state_ = state;
  for (ScanSateRefreshObserver* observer : scan_state_observers_)
    observer->ScanStateRefreshNotify(state);
}

void GlobalStateManager::SetContextFolder(uintptr_t volume, uint32_t group, uintptr_t context) {
  const ScanItemComKey key{volume, group, context};
  if (key == context_.folder)
    return;
  context_.folder = key;
  sort_state_ = 0;
  NotifySort(0);
  for (ContextInfoRefreshObserver* observer : context_observers_)
    observer->ContextInfoRefreshNotify(volume, group, context, 0);
}

void GlobalStateManager::SetContextType(uint32_t category) {
  if (category == context_.category)
    return;
  context_.category = category;
  sort_state_ = 0;
  NotifySort(0);
  for (ContextInfoRefreshObserver* observer : context_observers_)
    observer->ContextInfoRefreshNotify(0, 0, 0, category);
}

void GlobalStateManager::PostRecvPathTypeToPreview(int type) {
  const auto wparam = static_cast<vq::win::WParam>(type);
  if (const vq::win::Hwnd local = vq::win::find_window(kPreviewWindowClass, nullptr)) {
    vq::win::post_message(local, WM_RECV_PATH_TYPE, wparam, 0);
    return;
  }
  if (const vq::win::RemoteWindow remote = vq::win::find_remote_window(kPreviewWindowClass, nullptr))
    vq::win::remote_post_message(remote, WM_RECV_PATH_TYPE, wparam, 0);
}

void GlobalStateManager::SetOpenCtxVolume(uintptr_t volume, char16_t letter) {
  if (IsGoHome()) {
    VQ_LOG(kLogTrace, u"go home click, so data give up");
    return;
  }
  letters_[volume] = letter;
}

char16_t GlobalStateManager::GetOpenCtxVolume(uintptr_t volume) const {
  auto it = letters_.find(volume);
  return it == letters_.end() ? char16_t{0} : it->second;
}

void GlobalStateManager::SetScanResultShowType(int show_type) {
  if (show_type == show_type_)
    return;
  show_type_ = show_type;
  for (ScanResultShowTypeRefreshObserver* observer : show_type_observers_)
    observer->ScanResultShowTypeRefreshNotify(show_type);
}

void GlobalStateManager::SetLastShowType(int show_type) {
  if (show_type != 2)
    last_show_type_ = show_type;
}

void GlobalStateManager::SetScanResultDisplayMode(int mode) {
  if (mode == display_mode_)
    return;
  display_mode_ = mode;
  for (ScanResultDisplayModeRefreshObserver* observer : display_mode_observers_)
    observer->ScanResultDisplayModeRefreshNotify(mode);
}

void GlobalStateManager::NotifySort(int requery) {
  for (SortSateRefreshObserver* observer : sort_observers_)
    observer->SortStateRefreshNotify(requery);
}

void GlobalStateManager::NotifySortStateChanged(int requery) { NotifySort(requery); }

void GlobalStateManager::ResetSortState() {
  sort_state_ = 0;
  NotifySort(1);
}

void GlobalStateManager::NotifyViewRefresh() {
  for (ViewRefreshObserver* observer : view_observers_)
    observer->ViewRefreshNotify();
}

void GlobalStateManager::NotifyThumbRefresh(int value) {
  for (ThumbRefreshObserver* observer : thumb_observers_)
    observer->ThumbRefreshObserverNotify(value);
}
