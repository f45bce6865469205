// The USB/SD page of the home page: the volumes and lost partitions of
// external devices as one tile list, or an empty state with its own
// Refresh when there are none. Built on first use by the function tab and
// reloaded on every WM_DISK_INFO_LOADED. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "mainapp/windows/recovery_items.h"
#include "zuruva.h"

class MainWndExternRecovery {
 public:
  explicit MainWndExternRecovery(zuruva::tinywin* wnd);
  MainWndExternRecovery(const MainWndExternRecovery&) = delete;
  MainWndExternRecovery& operator=(const MainWndExternRecovery&) = delete;

  // Loads the layout into `container` and fills it; false when it does not
  // load, and the page stays empty.
  bool Init(zuruva::IBox* container);
  // Rebuilds the tiles from the disk model.
  void Reload();
  void RefreshTrimTip();

  zuruva::IBox* Root() const { return root_; }
  const std::vector<std::unique_ptr<RecoveryBaseItem>>& Items() const { return items_; }

 private:
  zuruva::tinywin* wnd_;
  zuruva::IBox* root_ = nullptr;
  std::vector<std::unique_ptr<RecoveryBaseItem>> items_;
};

inline constexpr const char16_t* kExternRecoveryControls[] = {
    u"extern_disk_drive_lb",         u"extern_drive_tab", u"no_extern",       u"find_extern",
    u"extern_disk_driver_container", u"btn_drive_fresh",  u"ssd_trim_extern", u"btn_close_trim",
};
inline constexpr const char16_t* kNoResultViewControls[] = {u"btn_not_find"};
