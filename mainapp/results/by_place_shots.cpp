// Tests only, not run by CTest: screenshots of the left bar's trees beside
// the by-path view in the main window's scan page, filled from a real scan
// of the FAT32 fixture, in the three languages.
//   VQ_SHOTS_DIR=out vq_byplace_shots
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "mainapp/foundation/ui_texts.h"
#include "mainapp/results/by_path_view.h"
#include "mainapp/results/by_place_test_support.h"
#include "mainapp/scancore/file_category_table.h"
#include "zuruva/core/lang_table.h"

namespace {

using vq::testing::ResultHost;
using vq::testing::ScannedImage;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

constexpr const char* kTags[] = {"en", "zh", "ru"};

TEST(ByPlaceShots, Fat32Fixture) {
  ASSERT_FALSE(Env("VQ_SHOTS_DIR").empty());
  SetUiTextLookup(&zuruva::GetLangText);
  for (int language = 0; language < 3; ++language) {
    SCOPED_TRACE(language);
    vq::testing::ProductSkinSession session(language);
    ResultHost host(session.desktop());
    ScannedImage scan("fat/fat32");
    ASSERT_TRUE(scan.ok());
    FilePathDCManager::GetInstance().ClearAll();
    FileTypeDCManager::GetInstance().ClearAll();
    GlobalStateManager& states = GlobalStateManager::GetInstance();
    states.ResetContextInfo();
    states.SetScanResultDisplayMode(0);
    states.SetSortState(kSortNone);
    auto save = [&](const std::string& name) {
      host.Settle();
      const std::string path = Env("VQ_SHOTS_DIR") + "/" + kTags[language] + "-" + name + ".png";
      EXPECT_TRUE(session.desktop().save_window_png(host.hwnd(), path)) << path;
    };

    const auto left_bar = vq::testing::ShowLeftBar(host);
    ASSERT_NE(left_bar, nullptr);
    MainWndLeftBar& bar = *left_bar;
    MainWndScanPathResult view(&host);
    ASSERT_TRUE(view.Init(host.container()));
    vq::testing::UpdateLeftBar(host, bar);

    // The category tree with the pictures open and jpg checked.
    VirtualTypeTreeView& types = *bar.TypeTree();
    types.ToggleExpand(0);
    types.ToggleExpand(static_cast<int>(types.VisibleRows().size()) - 1);  // "Other"
    types.OnItemCheck(1, 1);
    save("category-tree");

    // The folder tree: the existing group open, Docs open and partly checked.
    bar.SwitchTab(1);
    host.Settle();
    VirtualPathTreeView& folders = *bar.PathTree();
    const std::u16string existing = FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupExisting);
    folders.ToggleExpand(vq::testing::VisibleRowNamed(folders, existing));
    folders.ToggleExpand(vq::testing::VisibleRowNamed(folders, u"Docs"));
    folders.OnSelectRow(vq::testing::VisibleRowNamed(folders, u"Docs"));
    const ScanItemComKey docs = states.GetContextInfo().folder;
    int seen = view.AnswersSeen();
    view.RequestData(docs, true);
    host.SettleUntil([&] { return view.AnswersSeen() > seen; }, "the folder's rows");
    view.SetItemChecked(1, true);
    view.NotifySelectInfo();
    folders.Rebuild();
    save("folder-tree-docs");

    // The existing group listed: folders first, Straddle checked.
    const ScanItemComKey group{docs.volume, kGroupExisting, kGroupExisting};
    states.SetContextFolder(group.volume, group.group, group.context);
    folders.OnItemCheck(vq::testing::VisibleRowNamed(folders, u"Straddle"), 1);
    seen = view.AnswersSeen();
    view.RequestData(group, true);
    host.SettleUntil([&] { return view.AnswersSeen() > seen; }, "the group's rows");
    folders.Rebuild();
    save("folder-tree-group");

    bar.ScanStateRefreshNotify(ScanState_No);
    VirtualPathTreeView::GetShared()->ScanStateRefreshNotify(ScanState_No);
    VirtualTypeTreeView::GetShared()->ScanStateRefreshNotify(ScanState_No);
  }
  SetUiTextLookup(nullptr);
}

}  // namespace
