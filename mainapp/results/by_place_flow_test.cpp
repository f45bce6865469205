// Browsing by place end to end on the FAT32 fixture: a file opened in the
// by-path list goes to the previewer with only the files shown, and a folder
// checked in the folder tree is recovered with its structure, byte for byte.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/fixtures.h"
#include "mainapp/foundation/ui_texts.h"
#include "mainapp/results/by_path_view.h"
#include "mainapp/results/by_place_test_support.h"
#include "mainapp/results/by_type_view.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "zuruva/core/lang_table.h"

namespace {

namespace fs = std::filesystem;
using vq::testing::ResultHost;
using vq::testing::ScannedImage;

class ByPlaceFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)vq::testing::RecoveryTestDataHome();  // history and previewer stand-in
    SetUiTextLookup(&zuruva::GetLangText);
    FilePathDCManager::GetInstance().ClearAll();
    GlobalStateManager::GetInstance().SetSortState(kSortNone);
    GlobalStateManager::GetInstance().SetScanResultDisplayMode(0);
  }
  // The folder tree and the category tree both hold this test's scan.
  void TearDown() override {
    vq::testing::ForgetSharedTrees();
    GlobalStateManager::GetInstance().ResetContextInfo();
    GlobalStateManager::GetInstance().SetRecvPathType(0);
    SetUiTextLookup(nullptr);
  }
  void Open(MainWndScanPathResult& view, const ScanItemComKey& key) {
    const int seen = view.AnswersSeen();
    view.RequestData(key, true);
    host_.SettleUntil([&] { return view.AnswersSeen() > seen; }, "the view's answer");
  }
  static int RowNamed(const UIItemList& rows, const std::u16string& name) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->Name() == name)
        return static_cast<int>(i);
    }
    return -1;
  }

  vq::testing::ProductSkinSession session_;
  ResultHost host_{session_.desktop()};
};

TEST_F(ByPlaceFlow, OpeningAFileBesideSubfoldersPreviewsOnlyTheFilesWithTheClickedOneActive) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  host_.Settle();  // the volume's letter arrives on the UI queue
  MainWndScanPathResult view(&host_);
  ASSERT_TRUE(view.Init(host_.container()));
  const uintptr_t volume = DataThreadManager::GetInstance().GetFirstOpenCtx();
  Open(view, ScanItemComKey{volume, kGroupExisting, kGroupExisting});
  ASSERT_GT(view.FolderCount(), 0);
  const int readme = RowNamed(view.DisplayedRows(), u"readme.txt");
  ASSERT_GE(readme, view.FolderCount());

  const size_t before = vq::testing::GlanceRuns().size();
  view.OpenItem(readme);
  const std::string run = vq::testing::NextGlanceRun(before);
  Json::Value noted, request;
  ASSERT_TRUE(Json::Reader().parse(run, noted)) << run;
  ASSERT_TRUE(Json::Reader().parse(noted["params"].asString(), request)) << run;
  std::vector<std::string> names;
  for (const Json::Value& item : request["fileList"])
    names.push_back(item["file_name"].asString());
  std::vector<std::string> shown;
  for (const auto& row : view.DisplayedRows()) {
    if (row->kind == kItemKindFile)
      shown.push_back(vq::text::to_utf8(row->Name()));
  }
  EXPECT_EQ(names, shown) << "the files shown, no folder";
  EXPECT_EQ(request["activeIndex"].asInt(), readme - view.FolderCount());
}

TEST_F(ByPlaceFlow, DocsCheckedInTheFolderTreeIsRecoveredWithItsStructure) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  const auto bar = vq::testing::ShowLeftBar(host_);
  ASSERT_NE(bar, nullptr);
  vq::testing::UpdateLeftBar(host_, *bar);
  bar->SwitchTab(1);
  host_.Settle();
  VirtualPathTreeView& tree = *bar->PathTree();
  const std::u16string existing = FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupExisting);
  const int group = vq::testing::VisibleRowNamed(tree, existing);
  ASSERT_GE(group, 0);
  tree.ToggleExpand(group);
  const int docs = vq::testing::VisibleRowNamed(tree, u"Docs");
  ASSERT_GE(docs, 0);
  tree.OnItemCheck(docs, 1);

  MainWndScanPathResult view(&host_);
  ASSERT_TRUE(view.Init(host_.container()));
  UIItemList rows = view.GetCheckedItems();
  ASSERT_EQ(rows.size(), 3u);
  bool refreshed = false;
  ThreadPool::PostTask(ThreadSlot::Data, [&rows, &refreshed] {
    DataThreadManager::GetInstance().RefreshItemInfos(rows);
    ThreadPool::PostTask(ThreadSlot::UI, [&refreshed] { refreshed = true; });
  });
  host_.SettleUntil([&] { return refreshed; }, "the rows' names");

  vq::platform::ScopedTempFolder out;
  GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
  const std::u16string destination = vq::text::from_utf8(out.path()) + u"/Zel Recovery20260303140509/";
  vq::testing::RunModalWithDeadline([&] { ShowRecvProgressTips(host_.hwnd(), destination, rows); },
                                    "the recovery run to end");
  std::map<std::string, std::string> manifest;
  for (const auto& entry : kr::testing::fixture_manifest("fat/fat32"))
    manifest[entry.path] = entry.sha256;
  for (const char* listed :
       {"Docs\\Report 2019 final version.docx", "Docs\\Old\\notes.txt", "Docs\\Old\\Deep\\Deeper\\leaf.bin"}) {
    SCOPED_TRACE(listed);
    std::string written = std::string("C/") + listed;
    for (char& c : written) {
      if (c == '\\')
        c = '/';
    }
    const std::string path = vq::text::to_utf8(destination) + written;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(kr::testing::file_sha256(path), manifest.at(listed));
  }
}

// The category tree and the by-type list share FileTypeDCManager: checking
// the extension in the tree marks every row of the open extension.
TEST_F(ByPlaceFlow, CheckingJpgInTheCategoryTreeChecksItsRowsInTheByTypeList) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  FileTypeDCManager::GetInstance().ClearAll();
  const auto bar = vq::testing::ShowLeftBar(host_);
  ASSERT_NE(bar, nullptr);
  vq::testing::UpdateLeftBar(host_, *bar);
  // The view lives to the end of this test's process, as the store keeps it.
  static MainWndScanTypeResult* view = new MainWndScanTypeResult(&host_);
  ASSERT_TRUE(view->Init(host_.container()));
  FileTypeDCManager::GetInstance().AddObserver(view);

  const uint32_t jpg = FileCategoryTable::GetInstance().GetTypeId(u".JPG");
  ASSERT_NE(jpg, 0u);
  GlobalStateManager::GetInstance().SetContextType(jpg);  // the tree opens the pictures
  const int seen = view->AnswersSeen();
  view->RequestData(jpg, true);
  host_.SettleUntil([&] { return view->AnswersSeen() > seen; }, "the extension's rows");
  ASSERT_EQ(view->DisplayedRows().size(), 2u) << "the photo and the deleted photo";
  EXPECT_TRUE(view->CheckMap().empty());

  VirtualTypeTreeView& tree = *bar->TypeTree();
  int row = -1;
  for (size_t i = 0; i < tree.VisibleRows().size(); ++i) {
    if (tree.VisibleRows()[i]->key.context == jpg)
      row = static_cast<int>(i);
  }
  ASSERT_GE(row, 0) << "the pictures' root is open on jpg";
  tree.OnItemCheck(row, 1);
  EXPECT_EQ(view->CheckMap().Entries(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
  auto* all = dynamic_cast<zuruva::ICheckBox*>(view->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(all->IsSelected()) << "select-all follows";
  EXPECT_EQ(FileTypeDCManager::GetInstance().GetCheckedFilesCount(), 2u);
}

}  // namespace
