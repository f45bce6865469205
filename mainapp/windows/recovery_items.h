// The tiles of the home page: a drive item stands for one volume or lost
// partition, a quick item for one quick location (recycle bin, desktop,
// folder). Each is built from one entry of the disk model and its own
// layout; a click hands the main window a scan request, sent so that the
// key or path text only has to live for the call. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mainapp/scancore/recovery_item_info.h"
#include "zuruva.h"

class RecoveryBaseItem {
 public:
  RecoveryBaseItem(zuruva::tinywin* wnd, std::shared_ptr<RecoveryItemInfo> info);
  virtual ~RecoveryBaseItem();
  RecoveryBaseItem(const RecoveryBaseItem&) = delete;
  RecoveryBaseItem& operator=(const RecoveryBaseItem&) = delete;

  // Applies the icon theme of `kind` to `icon`; other kinds keep the
  // layout's icon.
  virtual void SetIcon(zuruva::IControl* icon, int kind);
  virtual void ShowHoverTips(bool show);

  // The tile's root box, null when its layout did not load. The page that
  // adds it to one of its boxes hands the box its ownership.
  zuruva::IBox* GetRoot() const { return root_; }
  // Called once the root was added to a box.
  void Adopted() { adopted_ = true; }
  const RecoveryItemInfo& Info() const { return *info_; }

 protected:
  bool Load(const char16_t* layout);
  // Enter and leave move the hover strip; a click runs `on_click`.
  void BindEvents(std::function<void()> on_click);

  zuruva::tinywin* wnd_;
  zuruva::IBox* root_ = nullptr;
  std::shared_ptr<RecoveryItemInfo> info_;

 private:
  zuruva::IControl* bound_ = nullptr;
  bool adopted_ = false;
};

class RecoveryDriveItem : public RecoveryBaseItem {
 public:
  RecoveryDriveItem(zuruva::tinywin* wnd, std::shared_ptr<RecoveryItemInfo> info);

 private:
  void OnClick();
};

class RecoveryFastItem : public RecoveryBaseItem {
 public:
  RecoveryFastItem(zuruva::tinywin* wnd, std::shared_ptr<RecoveryItemInfo> info);

 private:
  void OnClick();
  void AppendScanName(const char16_t* scan);
};

// The usage bar's value: used over total in percent, 0 for a total the model
// could not read, never above 100.
double UsagePercent(int64_t used, int64_t total);
// The text under the usage bar: the total alone for a locked volume, else
// "used/total".
std::u16string UsageText(const RecoveryItemInfo& info);

// The control names the tiles look up in their layouts.
inline constexpr const char16_t* kRecoveryDriveItemControls[] = {
    u"recovery_item",      u"recovery_item_icon",     u"recovery_item_name",       u"recovery_item_tips",
    u"recovery_item_used", u"recovery_item_used_des", u"recovery_item_hover_tips", u"lb_behavior",
};
inline constexpr const char16_t* kRecoveryFastItemControls[] = {
    u"recovery_item", u"recovery_item_icon", u"recovery_item_name", u"recovery_item_hover_tips", u"lb_behavior",
};
