// MainWndTopBar: the bar above the results of the scan page. Its left part
// follows the show type (by path: home, back and the open folder's path; by
// type: home, back, the category icon and the open category; search: back
// and the number of hits); its right part holds the list/icon switch and
// the search edit. A hidden second row holds the filter anchors, which the
// filter pop-ups bind. No window of its own. UI thread only.
//
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mainapp/scancore/state_observers.h"
#include "mainapp/scancore/ui_item_info.h"
#include "zuruva.h"

// The levels of the type breadcrumb for a category or extension id, the
// category first (an extension's is the catalogue's, "other" when it has
// none); empty for an id the category table does not know.
UIItemList TypeLevelsOf(uint32_t id);

class MainWndTopBar : public ScanSateRefreshObserver,
                      public ScanResultShowTypeRefreshObserver,
                      public ScanResultDisplayModeRefreshObserver,
                      public ContextInfoRefreshObserver {
 public:
  // Loads "xml/MainWnd/MainWndTopBar.xml" into `container`; false when
  // either is null or the layout does not load.
  bool Init(zuruva::tinywin* wnd, zuruva::IBox* container);
  zuruva::IBox* GetRootControl() const { return root_; }

  void ScanStateRefreshNotify(int state) override;
  void ScanResultShowTypeRefreshNotify(int show_type) override;
  void ScanResultDisplayModeRefreshNotify(int mode) override;
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override;

  void SetSearchStatistics(int count);
  // The ancestors of the open folder arrived (root first).
  void SetPathLevels(UIItemList levels);
  const UIItemList& PathLevels() const { return path_levels_; }

 private:
  void FindControls();
  void BindEvents();
  void ShowVolumeRoot();
  void ShowTypeLevels(uint32_t category);
  void OnSearchReturn();
  void OnSearchTextChanged();
  void OnPathGoBack();
  void OnTypeGoBack();
  void OnFilterButtonClick();
  void LeaveSearch(bool focus);
  void SetBoxTheme(const char16_t* theme);

  zuruva::IBox* root_ = nullptr;
  zuruva::tinywin* wnd_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::IRichEdit* edit_search_ = nullptr;
  zuruva::IControl* icon_type_ = nullptr;
  zuruva::ITabBox* left_group_ = nullptr;
  zuruva::IButton* btn_path_back_ = nullptr;
  zuruva::IButton* btn_type_back_ = nullptr;
  zuruva::IButton* btn_filter_ = nullptr;
  zuruva::IButton* btn_icon_ = nullptr;
  zuruva::IButton* btn_list_ = nullptr;
  zuruva::IButton* btn_cancel_edit_ = nullptr;
  zuruva::ILabel* lb_search_statistics_ = nullptr;
  zuruva::ILabel* lb_paths_ = nullptr;
  zuruva::ILabel* lb_types_ = nullptr;
  zuruva::IBox* sub_topbar_ = nullptr;
  UIItemList type_levels_;
  UIItemList path_levels_;
};

inline constexpr const char16_t* kTopBarControls[] = {
    u"left_control_group_topbar",
    u"scan_path_result",
    u"scan_type_result",
    u"scan_search_result",
    u"btn_path_home_topbar",
    u"btn_type_home_topbar",
    u"btn_path_goback_topbar",
    u"btn_type_goback_topbar",
    u"lb_paths_topbar",
    u"icon_navigation_type_topbar",
    u"lb_types_topbar",
    u"btn_return_to_scan_topbar",
    u"lb_search_statistics_topbar",
    u"btn_filter_topbar",
    u"btn_icon_topbar",
    u"btn_list_topbar",
    u"edit_search_input_container_topbar",
    u"edit_search_input_topbar",
    u"btn_cancel_edit",
    u"sub_topbar",
    u"file_type_filter",
    u"modify_time_filter",
    u"file_size_filter",
    u"advance_filter",
    u"btn_filter_remove",
};
