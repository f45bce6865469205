// The left bar and its two trees in the main window's scan page, on the
// product skin: records fed as the result model hands them over, clicks on
// the rows, and a real scan of the FAT32 fixture.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/fixtures.h"
#include "mainapp/foundation/ui_texts.h"
#include "mainapp/results/by_place_test_support.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/selection_store.h"
#include "platform/text/utf.h"
#include "zuruva/core/lang_table.h"

namespace {

using vq::testing::ResultHost;

constexpr uintptr_t kVolume = 0x5000;

ScanItemComKey Folder(uint32_t group, uintptr_t context) { return ScanItemComKey{kVolume, group, context}; }

// The by-path store's notices, written down ("node", "all").
class NoticeRecorder final : public FilePathDCObserver {
 public:
  static NoticeRecorder& Get() {
    static NoticeRecorder* recorder = [] {
      auto* made = new NoticeRecorder;  // the store keeps it for good
      FilePathDCManager::GetInstance().AddObserver(made);
      return made;
    }();
    return *recorder;
  }
  void DCRefreshNotify() override { ++refreshes; }
  void DCNodeChangedNotify(const ScanItemComKey&, int) override {}
  void DCNodeCheckNotify(const ScanItemComKey& key, int state) override { notices.push_back({"node", key, state}); }
  void DCAllCheckNotify(const ScanItemComKey& key, int state) override { notices.push_back({"all", key, state}); }

  struct Notice {
    std::string kind;
    ScanItemComKey key;
    int state;
    friend bool operator==(const Notice&, const Notice&) = default;
  };
  std::vector<Notice> notices;
  int refreshes = 0;
};

class LeftBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The group names, as the program hands its language table over.
    SetUiTextLookup(&zuruva::GetLangText);
    NoticeRecorder::Get().notices.clear();
    Reset();
    GlobalStateManager::GetInstance().SetGoHome(false);
    container_ = dynamic_cast<zuruva::IBox*>(vq::testing::FindWindowControl(host_.hwnd(), u"scan_left_container"));
    ASSERT_TRUE(bar_.Init(&host_, container_));
    host_.Settle();
  }
  void TearDown() override {
    Reset();
    SetUiTextLookup(nullptr);
  }
  static void Reset() {
    GlobalStateManager& states = GlobalStateManager::GetInstance();
    vq::testing::ForgetSharedTrees();
    states.ResetContextInfo();
    states.SetScanResultShowType(0);
  }

  // A volume with its five groups, then three folders under the existing
  // group and files: two in Docs, one in Docs\Sub, one in the deleted group.
  void FeedVolume() {
    std::vector<TreeNodeRebuilRecord> nodes{{Folder(0, kVolume), Folder(0, kVolume), u"C:"}};
    for (uint32_t group : FileCategoryTable::GetInstance().StatusGroups())
      nodes.push_back(
          {Folder(0, kVolume), Folder(group, group), FileCategoryTable::GetInstance().GetStatusDisplayText(group)});
    nodes.push_back({Folder(1, 1), Folder(1, 100), u"Docs"});
    nodes.push_back({Folder(1, 1), Folder(1, 101), u"Empty"});
    nodes.push_back({Folder(1, 100), Folder(1, 102), u"Sub"});
    nodes.push_back({ScanItemComKey{}, Folder(1, 999), u"unknown"});
    const std::vector<FileNodeRebuilRecord> files{{Folder(1, 100), Folder(1, 1000)},
                                                  {Folder(1, 100), Folder(1, 1001)},
                                                  {Folder(1, 102), Folder(1, 1002)},
                                                  {Folder(2, 2), Folder(2, 1003)},
                                                  {Folder(7, 77), Folder(7, 1004)}};
    bar_.ApplyPathRecords(nodes, files);
    host_.Settle();
  }
  std::vector<std::u16string> RowNames(const LeftBarTreeList& tree) const {
    std::vector<std::u16string> names;
    for (const auto& row : tree.VisibleRows())
      names.push_back(row->name);
    return names;
  }
  // The row control showing a visible row.
  zuruva::IBox* RowControl(const LeftBarTreeList& tree, int index) {
    zuruva::IVirtualListBox* list = tree.List();
    const std::u16string id = vq::text::from_utf8(std::to_string(index));
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* row = dynamic_cast<zuruva::IBox*>(list->GetItemAt(i));
      if (row != nullptr && row->GetDataId() != nullptr && id == row->GetDataId())
        return row;
    }
    return nullptr;
  }
  std::u16string RowText(const LeftBarTreeList& tree, int index, const char16_t* label) {
    zuruva::IBox* row = RowControl(tree, index);
    if (row == nullptr || row->FindLabel(label) == nullptr)
      return u"<no row>";
    return row->FindLabel(label)->GetText();
  }
  void ClickCheck(const LeftBarTreeList& tree, int index) {
    zuruva::IBox* row = RowControl(tree, index);
    ASSERT_NE(row, nullptr) << "row " << index << " is shown";
    host_.Click(row->FindCheckBox(u"ck_select_all_child_leftbar"));
  }
  // One update as the view-refresh notice starts it, applied.
  void Update() { vq::testing::UpdateLeftBar(host_, bar_); }
  static int IndexOf(const LeftBarTreeList& tree, const std::u16string& name) {
    return vq::testing::VisibleRowNamed(tree, name);
  }

  vq::testing::ProductSkinSession session_;
  ResultHost host_{session_.desktop()};
  zuruva::IBox* container_ = nullptr;
  MainWndLeftBar bar_;
};

TEST_F(LeftBarTest, TreeViewsFolderTreeShowsOnlyPlacesWithFilesWithTheirCounts) {
  FeedVolume();
  VirtualPathTreeView& tree = *bar_.PathTree();
  const std::u16string deleted = FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupDeleted);
  const std::u16string existing = FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupExisting);
  EXPECT_EQ(existing, u"Existing Files");
  // Groups without files, the empty folder and the unknown tree's file stay out.
  EXPECT_EQ(RowNames(tree), (std::vector<std::u16string>{u"C:", deleted, existing}));
  bar_.SwitchTab(1);
  host_.Settle();
  struct Case {
    int row;
    const char16_t* count;
  };
  for (const Case& c : {Case{0, u"4"}, Case{1, u"1"}, Case{2, u"3"}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(RowText(tree, c.row, u"lb_child_file_counts_leftbar"), c.count);
  }
  tree.ToggleExpand(2);
  host_.Settle();
  EXPECT_EQ(RowNames(tree), (std::vector<std::u16string>{u"C:", deleted, existing, u"Docs"}));
  EXPECT_EQ(tree.VisibleRows()[3]->no_expandable_child, 0);
  EXPECT_EQ(RowText(tree, 3, u"lb_tree_node_name_leftbar"), u"Docs");
  // A rename reaches the row; one for an unknown node changes nothing.
  bar_.ApplyPathRecords({{ScanItemComKey{}, Folder(1, 100), u"Papers"}, {ScanItemComKey{}, Folder(1, 555), u"x"}}, {});
  host_.Settle();
  EXPECT_EQ(RowText(tree, 3, u"lb_tree_node_name_leftbar"), u"Papers");
  EXPECT_EQ(tree.FindNode(Folder(1, 555)), nullptr);
}

TEST_F(LeftBarTest, TreeViewsCheckingAFolderRowChecksItsFilesAndTellsTheOpenList) {
  FeedVolume();
  bar_.SwitchTab(1);
  host_.Settle();
  VirtualPathTreeView& tree = *bar_.PathTree();
  // Opening the existing group (a row click) makes it the context.
  host_.Click(RowControl(tree, 2));
  EXPECT_EQ(GlobalStateManager::GetInstance().GetContextInfo().folder, Folder(1, 1));
  EXPECT_EQ(tree.SelectedIndex(), 2);
  tree.ToggleExpand(2);
  host_.Settle();
  const int docs = IndexOf(tree, u"Docs");
  ASSERT_GE(docs, 0);
  ClickCheck(tree, docs);

  FilePathDCManager& store = FilePathDCManager::GetInstance();
  for (uintptr_t file : {1000, 1001, 1002})
    EXPECT_TRUE(store.IsFileChecked(Folder(1, file))) << file;
  EXPECT_FALSE(store.IsFileChecked(Folder(2, 1003)));
  const std::map<const char*, std::pair<ScanItemComKey, int>> states{{"Docs", {Folder(1, 100), 1}},
                                                                     {"Sub", {Folder(1, 102), 1}},
                                                                     {"existing", {Folder(1, 1), 1}},
                                                                     {"root", {Folder(0, kVolume), 2}},
                                                                     {"deleted", {Folder(2, 2), 0}}};
  for (const auto& [name, expected] : states) {
    SCOPED_TRACE(name);
    EXPECT_EQ(store.GetNodeCheckState(expected.first), expected.second);
    EXPECT_EQ(tree.FindNode(expected.first)->check_state, expected.second);
  }
  // The open group's list hears about its row, then about itself.
  const std::vector<NoticeRecorder::Notice> notices{{"node", Folder(1, 100), 1}, {"all", Folder(1, 1), 1}};
  EXPECT_EQ(NoticeRecorder::Get().notices, notices);
  // The root's row shows the partly checked look: not selected.
  auto* root_check = RowControl(tree, 0)->FindCheckBox(u"ck_select_all_child_leftbar");
  EXPECT_FALSE(root_check->IsSelected());
  EXPECT_TRUE(root_check->IsEnabled());
  EXPECT_TRUE(RowControl(tree, docs)->FindCheckBox(u"ck_select_all_child_leftbar")->IsSelected());

  // A list checking one of two files of Docs makes Docs partly checked.
  store.SetFileChecked(Folder(1, 1001), false);
  store.NotifyNodeChanged(Folder(1, 100), 2);
  host_.Settle();
  EXPECT_EQ(tree.FindNode(Folder(1, 100))->check_state, 2);
  EXPECT_EQ(tree.FindNode(Folder(1, 1))->check_state, 2);
}

TEST_F(LeftBarTest, TreeViewsCategoryTreeKeepsNineRootsAndFollowsExtensions) {
  FileCategoryTable& table = FileCategoryTable::GetInstance();
  bar_.ApplyTypeRecords({{u".JPG", 2}, {u".QQZX", 1}},
                        {{u".JPG", kVolume, 1, 10}, {u".JPG", kVolume, 2, 11}, {u".QQZX", kVolume, 1, 12}});
  host_.Settle();
  VirtualTypeTreeView& tree = *bar_.TypeTree();
  ASSERT_EQ(tree.VisibleRows().size(), 9u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const VirtualTreeNode& root = *tree.VisibleRows()[static_cast<size_t>(i)];
    EXPECT_EQ(root.key.context, table.Categories()[static_cast<size_t>(i)]);
    const bool has_files = root.key.context == kCategoryIdPicture || root.key.context == kCategoryIdOther;
    EXPECT_EQ(root.total_files, has_files ? (root.key.context == kCategoryIdPicture ? 2u : 1u) : 0u);
    zuruva::IBox* row = RowControl(tree, i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->FindCheckBox(u"ck_select_all_child_leftbar")->IsEnabled(), has_files);
    EXPECT_EQ(row->FindLabel(u"lb_tree_node_name_leftbar")->GetText(), table.GetDisplayText(root.name));
  }
  tree.ToggleExpand(0);
  host_.Settle();
  ASSERT_EQ(tree.VisibleRows().size(), 10u);
  EXPECT_EQ(RowText(tree, 1, u"lb_tree_node_name_leftbar"), u"jpg");
  EXPECT_EQ(RowText(tree, 1, u"lb_child_file_counts_leftbar"), u"2");

  // Selecting the extension row opens it; checking it checks its files.
  host_.Click(RowControl(tree, 1));
  const uint32_t jpg = table.GetTypeId(u".JPG");
  EXPECT_EQ(GlobalStateManager::GetInstance().GetContextInfo().category, jpg);
  ClickCheck(tree, 1);
  FileTypeDCManager& store = FileTypeDCManager::GetInstance();
  EXPECT_TRUE(store.IsFileChecked(ScanItemComKey{kVolume, 1, 10}));
  EXPECT_TRUE(store.IsFileChecked(ScanItemComKey{kVolume, 2, 11}));
  EXPECT_FALSE(store.IsFileChecked(ScanItemComKey{kVolume, 1, 12}));
  EXPECT_EQ(store.GetNodeCheckState(ScanItemComKey{0, 0, kCategoryIdPicture}), 1);

  // A context on an extension outside the catalogue opens "Other".
  GlobalStateManager::GetInstance().SetContextType(table.GetTypeId(u".QQZX"));
  host_.Settle();
  EXPECT_EQ(tree.Tree(kCategoryIdOther)->Root()->expanded, 1);
  EXPECT_EQ(tree.VisibleRows().size(), 11u);
}

TEST_F(LeftBarTest, SwitchTabResetsTheSortOnlyOnAChangeAndGoingHomeEmptiesBothTrees) {
  GlobalStateManager& states = GlobalStateManager::GetInstance();
  auto* type_button = dynamic_cast<zuruva::IButton*>(bar_.GetRootControl()->FindControl(u"btn_file_type_leftbar"));
  auto* path_button = dynamic_cast<zuruva::IButton*>(bar_.GetRootControl()->FindControl(u"btn_file_path_leftbar"));
  struct Case {
    const char* name;
    int index;
    int sort_after;
    bool type_enabled, path_enabled;
  };
  const Case cases[] = {
      {"to the folder tree", 1, 0, true, false},
      {"the same tab again keeps the sort", 1, 3, true, false},
      {"back to the categories", 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    states.SetSortState(3);
    bar_.SwitchTab(c.index);
    EXPECT_EQ(states.GetScanResultShowType(), c.index);
    EXPECT_EQ(states.GetSortState(), c.sort_after);
    EXPECT_EQ(type_button->IsEnabled(), c.type_enabled);
    EXPECT_EQ(path_button->IsEnabled(), c.path_enabled);
  }
  // A click on the enabled tab switches.
  host_.Click(path_button);
  EXPECT_EQ(states.GetScanResultShowType(), 1);

  FeedVolume();
  bar_.ApplyTypeRecords({{u".JPG", 1}}, {{u".JPG", kVolume, 1, 10}});
  host_.Settle();
  ASSERT_FALSE(bar_.PathTree()->VisibleRows().empty());
  // In the hub's order: the left bar joins in front after the trees did.
  for (ScanSateRefreshObserver* observer : std::vector<ScanSateRefreshObserver*>{
           &bar_, VirtualPathTreeView::GetShared().get(), VirtualTypeTreeView::GetShared().get()})
    observer->ScanStateRefreshNotify(ScanState_No);
  host_.Settle();
  EXPECT_EQ(states.GetScanResultShowType(), 0);
  EXPECT_FALSE(type_button->IsEnabled());
  EXPECT_TRUE(path_button->IsEnabled());
  for (LeftBarTreeList* tree : std::vector<LeftBarTreeList*>{bar_.PathTree(), bar_.TypeTree()}) {
    EXPECT_TRUE(tree->VisibleRows().empty());
    EXPECT_EQ(tree->SelectedIndex(), 0);
    EXPECT_EQ(tree->List()->GetCount(), 0);
  }
  // Data after going home is given up.
  states.SetGoHome(true);
  FeedVolume();
  EXPECT_EQ(bar_.PathTree()->Tree(kVolume), nullptr);
}

// Files of the manifest below `folder` ("" the group itself) in `group`.
uint32_t ManifestCount(const std::vector<kr::testing::ManifestEntry>& manifest, uint32_t group,
                       const std::string& folder) {
  uint32_t count = 0;
  for (const auto& entry : manifest) {
    const uint32_t in = entry.deleted ? kGroupDeleted : kGroupExisting;
    if (!entry.folder && in == group && (folder.empty() || entry.path.rfind(folder + "\\", 0) == 0))
      ++count;
  }
  return count;
}

TEST_F(LeftBarTest, OnTheFat32FixtureEachFolderCountsTheManifestFilesOfItsGroup) {
  auto manifest = kr::testing::fixture_manifest("fat/fat32");
  // The engine also lists the recycled file at its original place, deleted.
  manifest.push_back({.path = "Docs\\Old\\budget 2020.txt", .size = 2000, .deleted = true});
  vq::testing::ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Update();
  VirtualPathTreeView& tree = *bar_.PathTree();
  ASSERT_FALSE(tree.VisibleRows().empty());
  const VirtualTreeNode& root = *tree.VisibleRows()[0];
  EXPECT_EQ(root.total_files, ManifestCount(manifest, kGroupExisting, "") + ManifestCount(manifest, kGroupDeleted, ""));
  // Every node, with its path below its group.
  std::vector<std::pair<const VirtualTreeNode*, std::string>> pending{{&root, ""}};
  bool old_stuff = false;
  while (!pending.empty()) {
    const auto [node, path] = pending.back();
    pending.pop_back();
    if (node->depth >= 1) {
      SCOPED_TRACE(path);
      EXPECT_EQ(node->total_files, ManifestCount(manifest, node->key.group, path)) << "group " << node->key.group;
    }
    if (node->depth == 2 && node->name == u"OldStuff")
      old_stuff = node->key.group == kGroupDeleted;
    for (const auto& child : node->children) {
      const std::string name = vq::text::to_utf8(child->name);
      pending.emplace_back(child.get(), child->depth == 1 ? "" : path.empty() ? name : path + "\\" + name);
    }
  }
  EXPECT_TRUE(old_stuff) << "OldStuff shows under the deleted group";
  EXPECT_EQ(RowNames(tree)[1], FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupDeleted));

  // Checking Straddle on the location tab selects its twelve files.
  bar_.SwitchTab(1);
  host_.Settle();
  tree.ToggleExpand(IndexOf(tree, FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupExisting)));
  host_.Settle();
  const int straddle = IndexOf(tree, u"Straddle");
  ASSERT_GE(straddle, 0);
  ClickCheck(tree, straddle);
  FilePathDCManager& store = FilePathDCManager::GetInstance();
  EXPECT_EQ(store.GetCheckedFilesCount(), 12u);
  EXPECT_EQ(store.GetCheckedFilesSize(), 1494u);
  // A second notice finds nothing new and only rebuilds.
  const size_t rows = tree.VisibleRows().size();
  Update();
  EXPECT_EQ(tree.VisibleRows().size(), rows);
  EXPECT_EQ(tree.VisibleRows()[0]->total_files, root.total_files);
}

}  // namespace
