// The owner side of the list and icon displays, shared by the result views
// (by type, by path): the displayed rows, their check marks (CheckMap: row
// -> 1 checked or 2 partly checked), the select-all look, the two
// selection indexes, both displays, and the answers to the lists' item
// protocol (count, create, bind, select) and to the displays' notices.
// A view supplies what a click means (OpenItem, SetAllChecked,
// SetItemChecked, ShowItemDetail, NotifySelectInfo) and its trace texts.
//
// UI thread only. Row indexes coming from controls (data ids) are checked
// against the displayed rows before use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "mainapp/results/result_displays.h"
#include "mainapp/scancore/ui_item_info.h"
#include "zuruva.h"

// The user-operation trace lines of a view, "%d" filled with a row or flag.
struct ResultTraceTexts {
  const char16_t* list_check_all;  // T1
  const char16_t* open_item;       // T2
  const char16_t* icon_check_all;  // T3
  const char16_t* list_focus;      // T4
  const char16_t* icon_focus;      // T5
  const char16_t* row_select;      // T6
  const char16_t* row_unselect;    // T7
  const char16_t* row_open;        // T8
};

class ResultListOwner {
 public:
  ResultListOwner(zuruva::tinywin* binder, const ResultTraceTexts& texts, int tile_open_event);
  virtual ~ResultListOwner();
  ResultListOwner(const ResultListOwner&) = delete;
  ResultListOwner& operator=(const ResultListOwner&) = delete;

  const UIItemList& DisplayedRows() const { return displayed_; }
  const std::map<int, int>& CheckMap() const { return check_map_; }
  bool PlainLook() const { return plain_look_ != 0; }
  int ListSelection() const { return list_selection_; }
  MainWndVirtualListResult* ListDisplay() const { return list_display_.get(); }
  MainWndVirtualIconResult* IconDisplay() const { return icon_display_.get(); }

  virtual void OpenItem(int row) = 0;
  virtual void SetAllChecked(bool checked) = 0;
  virtual void SetItemChecked(int row, bool checked) = 0;
  virtual void ShowItemDetail(const UIItemInfo& item, int row) = 0;
  virtual void NotifySelectInfo() = 0;

 protected:
  // Builds the displays into their pages (either may be null).
  void CreateDisplays(zuruva::IBox* list_page, zuruva::IBox* icon_page);
  // The displays' notices and the item protocol of both controls.
  void BindOwnerEvents();
  // Both controls rebuilt (-1) or one row bound again.
  void RefreshBoth(int index);
  // Whether every displayed row is checked; sets the plain look and both
  // select-all boxes.
  bool IsAllChecked();
  void SetCheckAllStates(bool selected);
  void ResetOwner();
  // A thumbnail arrived: the tiles bind again, or the list's detail panel
  // shows the picture.
  void RefreshThumbnails(int display_mode);
  bool IsRow(int row) const { return row >= 0 && static_cast<size_t>(row) < displayed_.size(); }

  zuruva::tinywin* binder_;
  // The text marked in the rows' names (the search view's key).
  std::u16string highlight_;
  UIItemList displayed_;
  std::map<int, int> check_map_;
  uint8_t plain_look_ = 0;
  int list_selection_ = 0;
  int tile_selection_ = 0;
  std::unique_ptr<MainWndVirtualListResult> list_display_;
  std::unique_ptr<MainWndVirtualIconResult> icon_display_;
  zuruva::IVirtualListBox* list_ = nullptr;
  zuruva::IVirtualTileBox* tiles_ = nullptr;

 private:
  void BindItemEvents(zuruva::IControl* item, const char16_t* check_name);
  void BindRow(zuruva::IControl* control, int row, bool tile);
  void Trace(const char16_t* text, int value) const;

  ResultTraceTexts texts_;
  int tile_open_event_;
};
