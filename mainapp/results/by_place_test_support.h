// Tests only: the left bar in the result host's "scan_left_container" and
// the rows of its trees, for the tests of browsing by place.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainapp/results/result_view_test_support.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/selection_store.h"
#include "mainapp/windows/left_bar.h"
#include "mainapp/windows/tree_views.h"

namespace vq::testing {

// What going home does to the shared trees and both selection stores. They
// keep the records of a scan's volumes, which the scan's ScannedImage frees
// when it goes: every test that fills them empties them before the next
// scan, whatever order the tests run in.
inline void ForgetSharedTrees() {
  VirtualPathTreeView::GetShared()->ScanStateRefreshNotify(ScanState_No);
  VirtualTypeTreeView::GetShared()->ScanStateRefreshNotify(ScanState_No);
  FilePathDCManager::GetInstance().ClearAll();
  FileTypeDCManager::GetInstance().ClearAll();
}

// The left bar built into the host; null (and a failure) when it cannot be.
inline std::unique_ptr<MainWndLeftBar> ShowLeftBar(ResultHost& host) {
  auto* box = dynamic_cast<zuruva::IBox*>(FindWindowControl(host.hwnd(), u"scan_left_container"));
  auto bar = std::make_unique<MainWndLeftBar>();
  if (!bar->Init(&host, box)) {
    ADD_FAILURE() << "the left bar is not built";
    return nullptr;
  }
  host.Settle();
  return bar;
}

// One update as the view-refresh notice starts it, both trees applied.
inline void UpdateLeftBar(ResultHost& host, MainWndLeftBar& bar) {
  const int path = bar.PathUpdates();
  const int type = bar.TypeUpdates();
  bar.ViewRefreshNotify();
  host.SettleUntil([&] { return bar.PathUpdates() > path && bar.TypeUpdates() > type; }, "the tree update");
}

// The visible row of a node by name (the last one), or -1.
inline int VisibleRowNamed(const LeftBarTreeList& tree, const std::u16string& name) {
  int found = -1;
  for (size_t i = 0; i < tree.VisibleRows().size(); ++i) {
    if (tree.VisibleRows()[i]->name == name)
      found = static_cast<int>(i);
  }
  return found;
}

}  // namespace vq::testing
