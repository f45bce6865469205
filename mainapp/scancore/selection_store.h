// The selection of the result side: which files the user has checked and
// how each tree node looks (0 unchecked, 1 checked, 2 partly checked). One
// store serves the by-type side (FileTypeDCManager: the category tree and
// the by-type list), another the by-path side (FilePathDCManager: the folder
// tree and the by-path list); both are the same body over their own
// observer interface.
//
// The stores know nothing of trees: the tree views compute node states and,
// with the lists, file checks, and write them here; the stores keep them,
// add up the checked files' sizes (the engine's item_size, asked afresh on
// every call) and pass change notices to their observers in registration
// order. A filter change empties the store and tells every observer once
// (DCRefreshNotify); going home (ScanState_No) empties it silently.
//
// UI thread only; no lock. Observers are not owned and never removed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mainapp/scancore/checked_file_set.h"
#include "mainapp/scancore/file_key_hash.h"
#include "mainapp/scancore/scan_item_key.h"
#include "mainapp/scancore/state_observers.h"

class FilterManager;
class GlobalStateManager;

enum NodeCheckState : int { kNodeUnchecked = 0, kNodeChecked = 1, kNodePartlyChecked = 2 };

// Notices of a store, front to end:
// - DCRefreshNotify: the selection changed as a whole; re-read it.
// - DCNodeChangedNotify: a list changed a tree node's state (the trees apply
//   it below the node).
// - DCNodeCheckNotify: a tree changed the state of a node shown as a row of
//   the open list.
// - DCAllCheckNotify: a tree changed the state of the node the open list
//   shows (the key is that node's).
class DCObserverBase {
 public:
  virtual ~DCObserverBase() = default;
  virtual void DCRefreshNotify() = 0;
  virtual void DCNodeChangedNotify(const ScanItemComKey& key, int state) = 0;
  virtual void DCNodeCheckNotify(const ScanItemComKey& key, int state) = 0;
  virtual void DCAllCheckNotify(const ScanItemComKey& key, int state) = 0;
};
class FileTypeDCObserver : public DCObserverBase {};
class FilePathDCObserver : public DCObserverBase {};

template <typename Observer>
class DCManager final : public FilterManagerObserver, public ScanSateRefreshObserver {
 public:
  // The process-wide store of this side, registered with the process-wide
  // filter and state hubs.
  static DCManager& GetInstance();
  // Registers with `filters` and (first in the list) `states`, which must
  // outlive it. `name` begins its trace lines ("FileTypeDCManager").
  DCManager(const char16_t* name, FilterManager& filters, GlobalStateManager& states);
  DCManager(const DCManager&) = delete;
  DCManager& operator=(const DCManager&) = delete;

  void AddObserver(Observer* observer) { observers_.push_back(observer); }

  bool IsFileChecked(const ScanItemComKey& key) const { return checked_.count(key) != 0; }
  void SetFileChecked(const ScanItemComKey& key, bool checked);
  CheckedFileSet GetCheckedFiles() const { return checked_; }
  size_t GetCheckedFilesCount() const { return checked_.size(); }
  // Room for `count` checked files, so that a select-all grows the set once.
  void ReserveCheckedFiles(size_t count) { checked_.reserve(count); }
  // The engine's sizes of the checked files' contexts, summed now.
  uint64_t GetCheckedFilesSize();

  int GetNodeCheckState(const ScanItemComKey& key) const;
  void SetNodeCheckState(const ScanItemComKey& key, int state) { nodes_[key] = state; }

  void NotifyRefresh();
  void NotifyNodeChanged(const ScanItemComKey& key, int state);
  void NotifyNodeCheckChanged(const ScanItemComKey& key, int state);
  void NotifyAllCheckChanged(const ScanItemComKey& key, int state);
  // Empties both containers; no notice.
  void ClearAll();

  void FilterManagerNotify() override;
  void ScanStateRefreshNotify(int state) override;

 private:
  std::u16string name_;
  std::unordered_map<ScanItemComKey, int, ScanItemComKeyHash> nodes_;
  CheckedFileSet checked_;
  uint64_t checked_size_ = 0;
  std::vector<Observer*> observers_;
};

using FileTypeDCManager = DCManager<FileTypeDCObserver>;
using FilePathDCManager = DCManager<FilePathDCObserver>;

template <>
FileTypeDCManager& FileTypeDCManager::GetInstance();
template <>
FilePathDCManager& FilePathDCManager::GetInstance();
extern template class DCManager<FileTypeDCObserver>;
extern template class DCManager<FilePathDCObserver>;
