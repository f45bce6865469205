// MainWndScanResult: the right-hand side of the scan page while no search is
// shown. A tab box with four pages (waiting, nothing found, the by-type
// view's box, the by-path view's box) and, floating over its foot, the
// deep-scan guide that offers the next step after a quick pass: recover,
// deep scan, or after a folder scan the whole partition. It carries the
// deep-scan decision to the engine bridge and passes the views' notices on
// to the main window. No window of its own. UI thread only.
//
// The result views join where the main window composes the scan page
// (scan_result_views.h): it builds them into the two view boxes and hands
// them over (SetViews); until then the boxes stay empty and the selection
// queries answer empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "mainapp/scancore/state_observers.h"
#include "mainapp/scancore/ui_item_info.h"
#include "zuruva.h"

class MainWndScanResult;

// What the by-type and by-path views give the page (their selection); the
// hook's views implement it.
class ResultViewSide {
 public:
  virtual ~ResultViewSide() = default;
  virtual std::vector<std::shared_ptr<UIItemInfo>> GetCheckedItems() = 0;
  virtual uint64_t GetCheckedFilesSize() = 0;
};

struct ResultViews {
  std::unique_ptr<ResultViewSide> type_view;
  std::unique_ptr<ResultViewSide> path_view;
};

class MainWndScanResult : public ScanSateRefreshObserver,
                          public ViewRefreshObserver,
                          public ScanResultShowTypeRefreshObserver {
 public:
  MainWndScanResult();
  ~MainWndScanResult() override;
  MainWndScanResult(const MainWndScanResult&) = delete;
  MainWndScanResult& operator=(const MainWndScanResult&) = delete;

  // Loads "xml/MainWnd/MainWndScanResult.xml" into `container`; false when
  // either is null or the layout does not load.
  bool Init(zuruva::tinywin* wnd, zuruva::IBox* container);
  zuruva::IBox* GetRootControl() const { return root_; }
  // The boxes the views are built in, "file_type_result" and
  // "file_path_result" (null when the layout lacks one).
  zuruva::IBox* TypeBox() const { return type_box_; }
  zuruva::IBox* PathBox() const { return path_box_; }
  void SetViews(ResultViews views) { views_ = std::move(views); }
  bool HasTypeView() const { return views_.type_view != nullptr; }
  bool HasPathView() const { return views_.path_view != nullptr; }

  void ScanStateRefreshNotify(int state) override;
  void ViewRefreshNotify() override;
  void ScanResultShowTypeRefreshNotify(int show_type) override;

  // The checked files and their size on each side; empty or 0 without that
  // view.
  std::vector<std::shared_ptr<UIItemInfo>> GetTypeCheckedItems();
  std::vector<std::shared_ptr<UIItemInfo>> GetPathCheckedItems();
  uint64_t GetTypeCheckedSize();
  uint64_t GetPathCheckedSize();

  // Makes the notice `code` (61 or 62) of a view's root go out from the
  // page's root with the same wparam and lparam.
  void PassSelectInfo(zuruva::IControl* view_root, int code);
  // Back from "nothing found" to waiting, and the deep-scanning state.
  void EnterDeepScanning();
  // Selects the page of the first data (from the queue's answer).
  void ShowFirstData(int page, bool has_files, uintptr_t first_tree);

 private:
  void InitViews();
  void initCallback();
  void ShowDeepScanGuide(bool show);
  void HideDeepScanGuide();
  void SendFinishEvent();
  // The deep-scan answer to the engine; `enter_state` also shows the deep
  // scan (EnterDeepScanning).
  void StartDeepScan(bool enter_state);
  void OnDeepScanClick();
  void OnVolumeScanClick();
  void OnRecoveryClick();
  int CurrentPage() const;
  // The confirmation of the guide's buttons; true for OK.
  bool Confirm(const char16_t* text_id);

  zuruva::IBox* root_ = nullptr;
  zuruva::tinywin* wnd_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::IBox* deep_guide_ = nullptr;
  zuruva::IButton* btn_deep_scan_ = nullptr;
  zuruva::IButton* btn_volume_scan_ = nullptr;
  zuruva::ITabBox* result_tab_ = nullptr;
  zuruva::IBox* type_box_ = nullptr;
  zuruva::IBox* path_box_ = nullptr;
  ResultViews views_;
};

inline constexpr int kResultPageScanning = 0;
inline constexpr int kResultPageNothing = 1;

inline constexpr const char16_t* kScanResultControls[] = {
    u"scan_result_tab", u"scanning",     u"scanno",        u"file_type_result", u"file_path_result",
    u"scan_deep_guide", u"btn_recovery", u"btn_deep_scan", u"btn_volume_scan",
};
inline constexpr const char16_t* kFileResultScanningControls[] = {u"file_result_scanning", u"scanning_animation"};
