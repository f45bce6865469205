#include "mainapp/scancore/selection_store.h"

#include "common/log_writer.h"
#include "engine/kr_api.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_state.h"

template <typename Observer>
DCManager<Observer>::DCManager(const char16_t* name, FilterManager& filters, GlobalStateManager& states) : name_(name) {
  filters.AddObserver(this);
  states.AddScanStateObserver(this, false);
}

template <>
FileTypeDCManager& FileTypeDCManager::GetInstance() {
  static FileTypeDCManager* store =
      new FileTypeDCManager(u"FileTypeDCManager", FilterManager::GetInstance(), GlobalStateManager::GetInstance());
  return *store;
}

template <>
FilePathDCManager& FilePathDCManager::GetInstance() {
  static FilePathDCManager* store =
      new FilePathDCManager(u"FilePathDCManager", FilterManager::GetInstance(), GlobalStateManager::GetInstance());
  return *store;
}

template <typename Observer>
void DCManager<Observer>::SetFileChecked(const ScanItemComKey& key, bool checked) {
  if (checked)
    checked_.insert(key);
  else
    checked_.erase(key);
}

template <typename Observer>
uint64_t DCManager<Observer>::GetCheckedFilesSize() {
  checked_size_ = 0;
  if (g_EngineApi.item_size != nullptr) {
    for (const ScanItemComKey& key : checked_)
      checked_size_ += g_EngineApi.item_size(reinterpret_cast<void*>(key.context));
  }
  return checked_size_;
}

template <typename Observer>
int DCManager<Observer>::GetNodeCheckState(const ScanItemComKey& key) const {
  const auto it = nodes_.find(key);
  return it == nodes_.end() ? kNodeUnchecked : it->second;
}

template <typename Observer>
void DCManager<Observer>::NotifyRefresh() {
  for (Observer* o : observers_)
    o->DCRefreshNotify();
}

template <typename Observer>
void DCManager<Observer>::NotifyNodeChanged(const ScanItemComKey& key, int state) {
  for (Observer* o : observers_)
    o->DCNodeChangedNotify(key, state);
}

template <typename Observer>
void DCManager<Observer>::NotifyNodeCheckChanged(const ScanItemComKey& key, int state) {
  for (Observer* o : observers_)
    o->DCNodeCheckNotify(key, state);
}

template <typename Observer>
void DCManager<Observer>::NotifyAllCheckChanged(const ScanItemComKey& key, int state) {
  for (Observer* o : observers_)
    o->DCAllCheckNotify(key, state);
}

template <typename Observer>
void DCManager<Observer>::ClearAll() {
  nodes_.clear();
  checked_.clear();
}

template <typename Observer>
void DCManager<Observer>::FilterManagerNotify() {
  ClearAll();
  NotifyRefresh();
}

template <typename Observer>
void DCManager<Observer>::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, name_ + u"::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  if (state == ScanState_No)
    ClearAll();
}

template class DCManager<FileTypeDCObserver>;
template class DCManager<FilePathDCObserver>;
