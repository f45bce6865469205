// The right-hand side of the home page: a tab box with one page per
// recovery mode. Five modes share the local page class (one instance per
// mode), which lists the local volumes grouped by physical disk and, for
// some modes, the quick locations; the sixth lists external devices. Every
// list is a copy taken from the disk model when a page is built and on each
// WM_DISK_INFO_LOADED. Pages are built on first use and kept for the life of
// the tab. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/windows/recovery_items.h"
#include "zuruva.h"

enum RecoveryPageMode {
  kPageDeletedFiles = 0,
  kPageFormat = 1,
  kPageRecycleBin = 2,
  kPageLostPartition = 3,
  kPageDeepScan = 4,
};

class MainWndLocalRecovery {
 public:
  MainWndLocalRecovery(zuruva::tinywin* wnd, RecoveryPageMode mode);
  MainWndLocalRecovery(const MainWndLocalRecovery&) = delete;
  MainWndLocalRecovery& operator=(const MainWndLocalRecovery&) = delete;

  // Loads the layout into `container`; false when it does not load, and
  // the page stays empty.
  bool Init(zuruva::IBox* container);
  // Rebuilds the quick row and the drive list from the disk model.
  void Reload();
  void RefreshTrimTip();

  RecoveryPageMode Mode() const { return mode_; }
  zuruva::IBox* Root() const { return root_; }
  // The items of the current build, quick items first.
  const std::vector<std::unique_ptr<RecoveryBaseItem>>& Items() const { return items_; }

 private:
  void BuildFastList();
  void BuildDriveList();
  void SetDriveCount(size_t count);

  zuruva::tinywin* wnd_;
  const RecoveryPageMode mode_;
  zuruva::IBox* root_ = nullptr;
  std::vector<std::unique_ptr<RecoveryBaseItem>> items_;
};

class MainWndFunctionTab {
 public:
  explicit MainWndFunctionTab(zuruva::tinywin* wnd);
  MainWndFunctionTab(const MainWndFunctionTab&) = delete;
  MainWndFunctionTab& operator=(const MainWndFunctionTab&) = delete;

  // Loads the tab layout into `container`; false when it does not load.
  bool Init(zuruva::IBox* container);
  // Shows the page of the tab `name`, building it on first use; sets the
  // usage-event prefix of its mode and sends its view event each time.
  void SwitchTab(const std::u16string& name);
  // Rebuilds every page built so far (the disk model was loaded again).
  void ReloadPages();
  void RefreshTrimTips();

  zuruva::IBox* Root() const { return root_; }
  const std::u16string& CurrentTab() const { return current_; }
  // The local page of a tab, null before its first use.
  MainWndLocalRecovery* LocalPage(const std::u16string& name) const;

 private:
  zuruva::tinywin* wnd_;
  zuruva::IBox* root_ = nullptr;
  zuruva::ITabBox* tab_ = nullptr;
  std::map<std::u16string, std::unique_ptr<MainWndLocalRecovery>> local_pages_;
  std::u16string current_;
};

// The six tab names, in the order of the tab box.
inline constexpr const char16_t* kFunctionTabNames[] = {
    u"delete_recovery_item",  u"external_recovery_item", u"format_recovery_item",
    u"recycle_recovery_item", u"part_recovery_item",     u"deep_recovery_item",
};

// The control names the pages look up in their layouts (the skin checks keep
// them in step).
inline constexpr const char16_t* kFunctionTabControls[] = {
    u"function_tab",          u"delete_recovery_item", u"external_recovery_item", u"format_recovery_item",
    u"recycle_recovery_item", u"part_recovery_item",   u"deep_recovery_item",
};
inline constexpr const char16_t* kLocalRecoveryControls[] = {
    u"local_recovery_title",  u"btn_drive_fresh",  u"ssd_trim_local", u"btn_close_trim",
    u"fast_container_label",  u"fast_container",   u"disk_drive_lb",  u"drive_list_container",
    u"drive_list_container1", u"drive_item_title", u"drive_item_lb",  u"driver_item_container",
};
