// The by-path view in the main window's scan page, beside the left bar: the
// FAT32 fixture scanned for real and browsed, and the periodic refresh fed
// with answers as a running scan would give them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainapp/foundation/ui_texts.h"
#include "mainapp/results/by_path_view.h"
#include "mainapp/results/by_place_test_support.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/result_tree_test_support.h"
#include "mainapp/scancore/tree_source.h"
#include "zuruva/core/lang_table.h"

namespace {

using vq::testing::ResultHost;
using vq::testing::ScannedImage;

constexpr uintptr_t kVolume = 0x7000;
const ScanItemComKey kOpen{kVolume, 1, 1};

// The tree notices the view gives the by-path store.
class NodeChanges final : public FilePathDCObserver {
 public:
  static NodeChanges& Get() {
    static NodeChanges* made = [] {
      auto* observer = new NodeChanges;  // the store keeps it for good
      FilePathDCManager::GetInstance().AddObserver(observer);
      return observer;
    }();
    return *made;
  }
  void DCRefreshNotify() override {}
  void DCNodeChangedNotify(const ScanItemComKey& key, int state) override { changes.emplace_back(key, state); }
  void DCNodeCheckNotify(const ScanItemComKey&, int) override {}
  void DCAllCheckNotify(const ScanItemComKey&, int) override {}
  std::vector<std::pair<ScanItemComKey, int>> changes;
};

std::shared_ptr<UIItemInfo> Row(int kind, uintptr_t context, const char16_t* name) {
  auto row = std::make_shared<UIItemInfo>();
  row->kind = kind;
  row->key = ScanItemComKey{kVolume, 1, context};
  row->SetName(name);
  return row;
}

// `folders` folder rows (contexts 100...), then `files` file rows (1000...).
UIItemList Rows(int folders, int files) {
  UIItemList rows;
  for (int i = 0; i < folders; ++i)
    rows.push_back(Row(kItemKindFolder, 100 + static_cast<uintptr_t>(i), u"folder"));
  for (int i = 0; i < files; ++i)
    rows.push_back(Row(kItemKindFile, 1000 + static_cast<uintptr_t>(i), u"file"));
  return rows;
}

class ByPathView : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUiTextLookup(&zuruva::GetLangText);
    FilePathDCManager::GetInstance().ClearAll();
    NodeChanges::Get().changes.clear();
    GlobalStateManager& states = GlobalStateManager::GetInstance();
    states.SetSortState(kSortNone);
    states.SetScanResultDisplayMode(0);
    states.SetGoHome(false);
    view_ = std::make_unique<MainWndScanPathResult>(&host_);
    ASSERT_TRUE(view_->Init(host_.container()));
    host_.Settle();
  }
  void TearDown() override {
    vq::testing::ForgetSharedTrees();
    GlobalStateManager::GetInstance().ResetContextInfo();
    SetUiTextLookup(nullptr);
  }
  void Open(const ScanItemComKey& key) {
    const int seen = view_->AnswersSeen();
    view_->RequestData(key, true);
    host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the view's answer");
  }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (const auto& row : view_->DisplayedRows())
      names.push_back(row->Name());
    return names;
  }
  int RowNamed(const std::u16string& name) const {
    const auto names = Names();
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name)
        return static_cast<int>(i);
    }
    return -1;
  }

  vq::testing::ProductSkinSession session_;
  ResultHost host_{session_.desktop()};
  std::unique_ptr<MainWndScanPathResult> view_;
};

TEST_F(ByPathView, AFolderListsItsSubfoldersFirstAndOpeningOneMakesItTheContext) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  const uintptr_t volume = DataThreadManager::GetInstance().GetFirstOpenCtx();
  GlobalStateManager::GetInstance().SetSortState(kSortNone);
  Open(ScanItemComKey{volume, kGroupExisting, kGroupExisting});
  const int folders = view_->FolderCount();
  EXPECT_EQ(folders, 5) << "Docs, Photos, Straddle, frag and the recycle bin";
  for (int i = 0; i < static_cast<int>(view_->DisplayedRows().size()); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view_->DisplayedRows()[static_cast<size_t>(i)]->kind, i < folders ? kItemKindFolder : kItemKindFile);
  }
  EXPECT_EQ(view_->ListSelection(), 0) << "the detail panel shows the first row";

  const int docs = RowNamed(u"Docs");
  ASSERT_GE(docs, 0);
  const ScanItemComKey docs_key = view_->DisplayedRows()[static_cast<size_t>(docs)]->key;
  view_->OpenItem(docs);
  EXPECT_EQ(GlobalStateManager::GetInstance().GetContextInfo().folder, docs_key);
  Open(docs_key);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Old", u"Report 2019 final version.docx"}));
  EXPECT_EQ(view_->FolderCount(), 1);
}

TEST_F(ByPathView, CheckingOneOfTwoRowsMakesTheFolderPartlyCheckedInTheTree) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  const auto bar = vq::testing::ShowLeftBar(host_);
  ASSERT_NE(bar, nullptr);
  vq::testing::UpdateLeftBar(host_, *bar);
  const uintptr_t volume = DataThreadManager::GetInstance().GetFirstOpenCtx();
  Open(ScanItemComKey{volume, kGroupExisting, kGroupExisting});
  const ScanItemComKey docs = view_->DisplayedRows()[static_cast<size_t>(RowNamed(u"Docs"))]->key;
  GlobalStateManager::GetInstance().SetContextFolder(docs.volume, docs.group, docs.context);
  Open(docs);
  ASSERT_EQ(view_->DisplayedRows().size(), 2u);

  view_->SetItemChecked(1, true);  // the document, not the folder Old
  VirtualPathTreeView& tree = *bar->PathTree();
  EXPECT_EQ(tree.FindNode(docs)->check_state, 2);
  EXPECT_EQ(tree.FindNode(ScanItemComKey{volume, kGroupExisting, kGroupExisting})->check_state, 2);
  EXPECT_EQ(FilePathDCManager::GetInstance().GetCheckedFilesCount(), 1u);

  // The folder row's check goes to the tree, which checks all below it.
  view_->SetItemChecked(0, true);
  EXPECT_EQ(tree.FindNode(docs)->check_state, 1);
  EXPECT_EQ(FilePathDCManager::GetInstance().GetCheckedFilesCount(), 3u) << "the document, notes.txt, leaf.bin";
  EXPECT_TRUE(view_->CheckMap().count(0) != 0);
  bar->ScanStateRefreshNotify(ScanState_No);
}

TEST_F(ByPathView, ThePeriodicRefreshKeepsTheSelectedFileAndAnnouncesOnlyNewFolders) {
  struct Case {
    const char* name;
    int folders_before, selected;
    int folders_after, files_after;
    int selected_after;
    bool announced;
  };
  const Case cases[] = {
      {"two folders above the selected file", 1, 2, 3, 3, 4, true},
      {"files but no folder added", 1, 2, 1, 5, 2, false},
      {"a selected folder row stays where it is", 2, 0, 3, 3, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalStateManager::GetInstance().SetContextFolder(kOpen.volume, kOpen.group, kOpen.context);
    view_->OnDataArrived(Rows(c.folders_before, 3), c.folders_before, true);
    view_->ShowItemDetail(*view_->DisplayedRows()[static_cast<size_t>(c.selected)], c.selected);
    const ScanItemComKey selected = view_->DisplayedRows()[static_cast<size_t>(c.selected)]->key;
    NodeChanges::Get().changes.clear();

    view_->OnDataArrived(Rows(c.folders_after, c.files_after), c.folders_after, false);
    EXPECT_EQ(view_->ListSelection(), c.selected_after);
    EXPECT_EQ(view_->FolderCount(), c.folders_after);
    if (c.selected >= c.folders_before) {
      EXPECT_EQ(view_->DisplayedRows()[static_cast<size_t>(c.selected_after)]->key, selected) << "the same file";
    }
    if (c.announced) {
      ASSERT_EQ(NodeChanges::Get().changes.size(), 1u);
      EXPECT_EQ(NodeChanges::Get().changes[0], (std::pair<ScanItemComKey, int>{kOpen, 0}));
    } else {
      EXPECT_TRUE(NodeChanges::Get().changes.empty());
    }
  }
}

TEST_F(ByPathView, ChecksKeepTheirPlaceAcrossARefreshAndAnEmptyFolderShowsAPlainList) {
  FilePathDCManager& store = FilePathDCManager::GetInstance();
  GlobalStateManager::GetInstance().SetContextFolder(kOpen.volume, kOpen.group, kOpen.context);
  view_->OnDataArrived(Rows(1, 2), 1, true);
  view_->SetItemChecked(1, true);
  EXPECT_TRUE(store.IsFileChecked(ScanItemComKey{kVolume, 1, 1000}));
  ASSERT_FALSE(NodeChanges::Get().changes.empty());
  EXPECT_EQ(NodeChanges::Get().changes.back(), (std::pair<ScanItemComKey, int>{kOpen, 2})) << "partly checked";
  // A folder added above moves the check with its file.
  view_->OnDataArrived(Rows(2, 2), 2, false);
  EXPECT_EQ(view_->CheckMap().Entries(), (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_FALSE(view_->PlainLook());

  view_->OnDataArrived({}, 0, true);
  EXPECT_TRUE(view_->DisplayedRows().empty());
  EXPECT_TRUE(view_->PlainLook());
  EXPECT_EQ(view_->Pages()->GetCurSel(), 1) << "the list page, no empty page";
}

// Records arrive as the engine's data callback hands them to the result
// model while the view shows a group with a file selected.
TEST_F(ByPathView, ARunningScanAddingTwoFoldersAboveTheSelectedFileMovesTheSelectionByTwo) {
  constexpr uintptr_t kScanned = 0x7f0000003000;
  RecordMaker make;
  // The volume is made up: an engine an earlier test of the process loaded
  // must not see it (the maker puts the table back).
  const auto sizes = g_EngineApi.item_size;
  g_EngineApi = {};
  g_EngineApi.item_size = sizes;
  ThreadPool::StartAll();
  const auto on_data = [&](const std::function<void(DataThreadManager&)>& work) {
    bool done = false;
    ThreadPool::PostTask(ThreadSlot::Data, [&] {
      work(DataThreadManager::GetInstance());
      ThreadPool::PostTask(ThreadSlot::UI, [&done] { done = true; });
    });
    host_.SettleUntil([&] { return done; }, "the DATA task");
  };
  const auto folder_with_file = [&](DataThreadManager& data, uintptr_t folder, const char16_t* name) {
    data.InsertFolder(0, make.Make(folder, 0, name));
    data.InsertFile(0, make.Make(folder + 1, folder, u"inside.txt"));
  };
  on_data([&](DataThreadManager& data) {
    data.InsertOpenCtxTreeInfos(kScanned, TreeSource::Volume(u'D'), 0, u"");
    folder_with_file(data, 0x100, u"Middle");
    data.InsertFile(0, make.Make(0x200, 0, u"x.txt"));
    data.InsertFile(0, make.Make(0x201, 0, u"y.txt"));
  });
  const ScanItemComKey group{kScanned, kGroupExisting, kGroupExisting};
  GlobalStateManager::GetInstance().SetContextFolder(group.volume, group.group, group.context);
  Open(group);
  ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Middle", u"x.txt", u"y.txt"}));
  view_->ShowItemDetail(*view_->DisplayedRows()[2], 2);

  on_data([&](DataThreadManager& data) {
    folder_with_file(data, 0x300, u"Above one");
    folder_with_file(data, 0x400, u"Above two");
  });
  NodeChanges::Get().changes.clear();
  const int seen = view_->AnswersSeen();
  view_->ViewRefreshNotify();
  host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the refresh's answer");
  EXPECT_EQ(view_->FolderCount(), 3);
  EXPECT_EQ(view_->ListSelection(), 4);
  EXPECT_EQ(view_->DisplayedRows()[4]->Name(), u"y.txt") << "the detail panel keeps the same file";
  EXPECT_EQ(NodeChanges::Get().changes, (std::vector<std::pair<ScanItemComKey, int>>{{group, 0}}));
  on_data([](DataThreadManager& data) { data.DeleteAllData(false); });
  ThreadPool::StopAll();
}

}  // namespace
