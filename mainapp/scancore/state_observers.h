// What the windows implement to hear about changes of the scan-state hub
// (GlobalStateManager) and the filter state (FilterManager). Notifications
// run synchronously on the thread of the change (the UI thread); an
// observer reads further state through the getters.
#pragma once

#include <cstdint>

class ViewRefreshObserver {
 public:
  virtual ~ViewRefreshObserver() = default;
  virtual void ViewRefreshNotify() = 0;
};

class ScanSateRefreshObserver {
 public:
  virtual ~ScanSateRefreshObserver() = default;
  virtual void ScanStateRefreshNotify(int state) = 0;
};

class ContextInfoRefreshObserver {
 public:
  virtual ~ContextInfoRefreshObserver() = default;
  virtual void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) = 0;
};

class ScanResultShowTypeRefreshObserver {
 public:
  virtual ~ScanResultShowTypeRefreshObserver() = default;
  virtual void ScanResultShowTypeRefreshNotify(int show_type) = 0;
};

class ScanResultDisplayModeRefreshObserver {
 public:
  virtual ~ScanResultDisplayModeRefreshObserver() = default;
  virtual void ScanResultDisplayModeRefreshNotify(int mode) = 0;
};

class ThumbRefreshObserver {
 public:
  virtual ~ThumbRefreshObserver() = default;
  virtual void ThumbRefreshObserverNotify(int value) = 0;
};

class SortSateRefreshObserver {
 public:
  virtual ~SortSateRefreshObserver() = default;
  virtual void SortStateRefreshNotify(int requery) = 0;
};

class FilterManagerObserver {
 public:
  virtual ~FilterManagerObserver() = default;
  virtual void FilterManagerNotify() = 0;
};
