// MainWndLeftBar: the left column of the scan page. Two tab buttons ("File
// Type", "File Location") over a tab box with the category tree and the
// folder tree; it switches between them (and with them the result page's
// right-hand view) and keeps the trees in step with the result model.
//
// On every view-refresh notice it posts two tasks to the front of the DATA
// queue (the folder tree's first), each taking what the result model
// recorded since the last time, and applies what they took on the UI
// thread: nodes before files, so that files of a folder made in the same
// batch find it; whatever arrives after going home is dropped ("give up data
// because of go home click").
//
// UI thread, except the two take tasks, which only touch DataThreadManager.
// The tree views live for the process (tree_views.h); the left bar attaches
// them to its lists and detaches them when it goes. Answers posted after the
// left bar is gone are dropped.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainapp/scancore/result_tree.h"
#include "mainapp/scancore/state_observers.h"
#include "zuruva.h"

class VirtualPathTreeView;
class VirtualTypeTreeView;

class MainWndLeftBar final : public ScanSateRefreshObserver, public ViewRefreshObserver {
 public:
  MainWndLeftBar();
  ~MainWndLeftBar() override;
  MainWndLeftBar(const MainWndLeftBar&) = delete;
  MainWndLeftBar& operator=(const MainWndLeftBar&) = delete;

  // Loads "xml/MainWnd/MainWndLeftBar.xml" into `container`; false when
  // either is null or the layout does not load.
  bool Init(zuruva::tinywin* wnd, zuruva::IBox* container);
  zuruva::IBox* GetRootControl() const { return root_; }

  // 0 the category tree, 1 the folder tree; the sort state is reset only
  // when the show type changes.
  void SwitchTab(int index);
  void SelectTabPage(const char16_t* page);

  void ScanStateRefreshNotify(int state) override;
  void ViewRefreshNotify() override;

  VirtualPathTreeView* PathTree() const { return path_tree_.get(); }
  VirtualTypeTreeView* TypeTree() const { return type_tree_.get(); }
  // Updates applied (tests wait on them).
  int PathUpdates() const { return path_updates_; }
  int TypeUpdates() const { return type_updates_; }

  // The UI steps of an update: what the take steps brought, applied to the
  // folder tree and the category tree; dropped after going home.
  using ExtensionCounts = std::vector<std::pair<std::u16string, uint32_t>>;
  void ApplyPathRecords(const std::vector<TreeNodeRebuilRecord>& nodes, const std::vector<FileNodeRebuilRecord>& files);
  void ApplyTypeRecords(const ExtensionCounts& counts, const std::vector<TypeNodeRecord>& records);

 private:
  void FindControls();

  zuruva::IBox* root_ = nullptr;
  zuruva::tinywin* wnd_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  std::shared_ptr<VirtualPathTreeView> path_tree_;
  std::shared_ptr<VirtualTypeTreeView> type_tree_;
  zuruva::IVirtualListBox* path_list_ = nullptr;
  zuruva::IVirtualListBox* type_list_ = nullptr;
  zuruva::ITabBox* tab_ = nullptr;
  zuruva::IButton* btn_path_ = nullptr;
  zuruva::IButton* btn_type_ = nullptr;
  int path_updates_ = 0;
  int type_updates_ = 0;
  std::shared_ptr<MainWndLeftBar*> alive_;
};

inline constexpr const char16_t* kLeftBarControls[] = {
    u"btn_file_type_leftbar", u"btn_file_path_leftbar", u"tab_item_type_leftbar",
    u"file_path_leftbar",     u"file_type_leftbar",
};
