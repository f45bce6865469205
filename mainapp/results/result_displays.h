// The two displays of every result view: the list (a virtual list of rows,
// a header with the select-all box and the sort buttons, and a detail panel
// for the focused row) and the icon grid (a virtual tile box and its
// select-all box). They hold no result data: each loads its layout into a
// box of its view, binds its own controls on the binder window, and turns
// clicks into notices on its root box, which the view binds:
//   50 NOTIFY_LIST_CHECK_ALL  list select-all box, wParam 1 checked / 0 not
//   51 NOTIFY_OPEN_ITEM       the panel's open button, wParam its row
//   54 NOTIFY_ICON_CHECK_ALL  icon select-all box, wParam 1 / 0
// The rows come from the view through the lists' item protocol (50-53 on
// the list and tile controls themselves).
//
// Sort buttons cycle descending -> ascending -> unsorted; a click on one
// starts the other key's cycle afresh. They change GlobalStateManager's
// sort state and tell its observers (which query again).
//
// UI thread only. A control missing from a layout is skipped.
#pragma once

#include <map>
#include <string>

#include "mainapp/scancore/ui_item_info.h"
#include "zuruva.h"

inline constexpr int NOTIFY_LIST_CHECK_ALL = 50;
inline constexpr int NOTIFY_OPEN_ITEM = 51;
inline constexpr int NOTIFY_ICON_CHECK_ALL = 54;

enum SortButtonLook : int { kSortLookDefault = 0, kSortLookDown = 1, kSortLookUp = 2 };
// 1 and 3 down, 2 and 4 up, else default.
int SortIconIndex(int sort_state);

class MainWndVirtualListResult {
 public:
  MainWndVirtualListResult() = default;
  MainWndVirtualListResult(const MainWndVirtualListResult&) = delete;
  MainWndVirtualListResult& operator=(const MainWndVirtualListResult&) = delete;

  // False when an argument is null or the layout does not load.
  bool Init(zuruva::tinywin* binder, zuruva::IBox* container);
  zuruva::IBox* GetRoot() const { return root_; }
  zuruva::IVirtualListBox* GetListBox() const { return list_; }

  // Empty list, plain unselected select-all box.
  void Reset();
  void SetCheckAllState(bool selected, bool plain_look);
  void ShowItemDetail(const UIItemInfo& item, int index);
  // The panel's picture again, when its thumbnail has arrived.
  void RefreshDetailThumbnail();
  void SyncSortButtons();
  bool IsPanelShown() const { return panel_ != nullptr && panel_->IsVisible(); }
  const std::u16string& DetailThumbnailPath() const { return detail_thumbnail_; }

 private:
  void FindControls();
  void BindEvents();
  void ShowPanel(bool shown);
  void SetSortButtonIcon(zuruva::IControl* button, int look);
  void ClickSort(bool by_time);
  void ShowDetailIcon(const UIItemInfo& item);

  zuruva::tinywin* binder_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::IBox* root_ = nullptr;
  zuruva::IBox* panel_ = nullptr;
  zuruva::IVirtualListBox* list_ = nullptr;
  zuruva::ICheckBox* check_all_ = nullptr;
  zuruva::IControl* retract_ = nullptr;
  zuruva::IControl* expand_ = nullptr;
  zuruva::IButton* open_ = nullptr;
  zuruva::IControl* split_ = nullptr;
  zuruva::IControl* icon_ = nullptr;
  zuruva::ILabel* name_ = nullptr;
  zuruva::ILabel* size_ = nullptr;
  zuruva::ILabel* type_ = nullptr;
  zuruva::ILabel* path_ = nullptr;
  zuruva::IControl* sort_time_ = nullptr;
  zuruva::IControl* sort_size_ = nullptr;
  std::u16string detail_thumbnail_;
  std::map<int, std::u16string> sort_looks_;
};

class MainWndVirtualIconResult {
 public:
  MainWndVirtualIconResult() = default;
  MainWndVirtualIconResult(const MainWndVirtualIconResult&) = delete;
  MainWndVirtualIconResult& operator=(const MainWndVirtualIconResult&) = delete;

  bool Init(zuruva::tinywin* binder, zuruva::IBox* container);
  zuruva::IBox* GetRoot() const { return root_; }
  zuruva::IVirtualTileBox* GetTileBox() const { return tiles_; }
  void Reset();
  void SetCheckAllState(bool selected, bool plain_look);

 private:
  zuruva::tinywin* binder_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::IBox* root_ = nullptr;
  zuruva::IVirtualTileBox* tiles_ = nullptr;
  zuruva::ICheckBox* check_all_ = nullptr;
};

// The row index a control carries as its data id; -1 for none or a text
// that is no index.
int ControlRowIndex(zuruva::IControl* control);
// The item's full path from the engine, however long it is.
std::u16string EngineItemPath(uintptr_t volume, uintptr_t context);
