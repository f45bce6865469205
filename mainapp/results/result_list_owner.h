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
#include <memory>
#include <string>
#include <unordered_map>

#include "mainapp/results/result_displays.h"
#include "mainapp/results/row_check_marks.h"
#include "mainapp/scancore/file_key_hash.h"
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
  const RowCheckMarks& CheckMap() const { return check_map_; }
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
  bool IsRow(int row) const { return row >= 0 && static_cast<size_t>(row) < displayed_.size(); }
  // Shows `rows`, or with a filter on only those it lets through (rows that
  // are no files always pass). Returns every row while a filter is on, for
  // the view to keep; nothing otherwise: all are shown, no second list.
  UIItemList ShowFiltered(UIItemList rows);
  // The displayed row showing a key (the last one when several do), or -1.
  // The map is made at the first tree notice, not with every answer: a list
  // of 100 000 files would pay for it on each opening.
  int RowOfKey(const ScanItemComKey& key);
  void ClearKeyMap() { key_map_ = {}; }
  // Marks every displayed row checked (the map is empty).
  void CheckEveryRow();
  // A tree's notices: one row's state, or every row's (0 or 1).
  void ApplyRowNotice(const ScanItemComKey& key, int state);
  void ApplyAllNotice(int state);
  // The thumbnail notice: the tiles again, or the detail's picture.
  void RefreshThumbnails(int display_mode);
  // The sort notice of the list page: the view asked again when `requery`.
  void SyncSort(int display_mode, int requery);
  // Notice `code` on `root` with the checked files' size and count texts
  // (empty when none), after the trace line `trace` of both.
  static void SendSelectInfo(zuruva::IBox* root, int code, size_t count, uint64_t size, const char16_t* trace);

  zuruva::tinywin* binder_;
  // The text marked in the rows' names (the search view's key).
  std::u16string highlight_;
  UIItemList displayed_;
  RowCheckMarks check_map_;
  uint8_t plain_look_ = 0;
  int list_selection_ = 0;
  int tile_selection_ = 0;
  std::unique_ptr<MainWndVirtualListResult> list_display_;
  std::unique_ptr<MainWndVirtualIconResult> icon_display_;
  std::unordered_map<ScanItemComKey, int, ScanItemComKeyHash> key_map_;
  zuruva::IVirtualListBox* list_ = nullptr;
  zuruva::IVirtualTileBox* tiles_ = nullptr;

 private:
  void BindItemEvents(zuruva::IControl* item, const char16_t* check_name);
  void BindRow(zuruva::IControl* control, int row, bool tile);
  void Trace(const char16_t* text, int value) const;

  ResultTraceTexts texts_;
  int tile_open_event_;
};
