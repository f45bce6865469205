// The selection stores of the two result sides and the category table: what
// a check, a filter change and going home leave behind, who hears of it, and
// the ids of categories and extensions.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mainapp/scancore/checked_file_set.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/result_tree_test_support.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/selection_store.h"

namespace {

// Writes down every notice, in order, as "refresh", "changed c s" ...
class NoticeLog : public FileTypeDCObserver {
 public:
  void DCRefreshNotify() override { lines.push_back("refresh"); }
  void DCNodeChangedNotify(const ScanItemComKey& k, int s) override { Add("changed", k, s); }
  void DCNodeCheckNotify(const ScanItemComKey& k, int s) override { Add("check", k, s); }
  void DCAllCheckNotify(const ScanItemComKey& k, int s) override { Add("all", k, s); }
  std::vector<std::string> lines;

 private:
  void Add(const char* what, const ScanItemComKey& k, int s) {
    lines.push_back(std::string(what) + " " + std::to_string(k.context) + " " + std::to_string(s));
  }
};

// Each test has hubs and a store of its own.
class SelectionStore : public ::testing::Test {
 protected:
  FilterManager filters_;
  GlobalStateManager states_;
  FileTypeDCManager store_{u"FileTypeDCManager", filters_, states_};
  RecordMaker engine_;  // item_size answers from its table
};

TEST_F(SelectionStore, KeysDifferingInOneWordAreDifferentFilesAndNodes) {
  struct Case {
    const char* name;
    ScanItemComKey other;
  };
  const ScanItemComKey key{7, kGroupDeleted, 100};
  const Case cases[] = {
      {"group", {7, kGroupExisting, 100}},
      {"tree", {8, kGroupDeleted, 100}},
      {"context", {7, kGroupDeleted, 101}},
      {"context above bit 31", {7, kGroupDeleted, 100 + (uintptr_t{1} << 40)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_.ClearAll();
    store_.SetFileChecked(key, true);
    store_.SetFileChecked(key, true);  // one copy
    store_.SetNodeCheckState(key, kNodePartlyChecked);
    EXPECT_TRUE(store_.IsFileChecked(key));
    EXPECT_FALSE(store_.IsFileChecked(c.other));
    EXPECT_EQ(store_.GetNodeCheckState(c.other), kNodeUnchecked);
    EXPECT_EQ(store_.GetNodeCheckState(key), kNodePartlyChecked);
    store_.SetFileChecked(c.other, false);  // absent: nothing happens
    EXPECT_EQ(store_.GetCheckedFilesCount(), 1u);
  }
}

TEST_F(SelectionStore, CheckedSizeAsksTheEngineForEveryCheckedFileEachTime) {
  engine_.sizes = {{1, 300000}, {2, 120000}, {3, 5}};
  EXPECT_EQ(store_.GetCheckedFilesSize(), 0u);  // empty set
  store_.SetFileChecked({9, kGroupDeleted, 1}, true);
  store_.SetFileChecked({9, kGroupDeleted, 2}, true);
  EXPECT_EQ(store_.GetCheckedFilesSize(), 420000u);
  engine_.sizes[2] = 1;  // not cached between calls
  EXPECT_EQ(store_.GetCheckedFilesSize(), 300001u);
  store_.SetFileChecked({9, kGroupDeleted, 1}, false);
  store_.SetFileChecked({9, kGroupDeleted, 2}, false);
  EXPECT_EQ(store_.GetCheckedFilesSize(), 0u);
}

TEST_F(SelectionStore, AFilterChangeClearsEverythingAndTellsEachObserverOnce) {
  NoticeLog a, b;
  store_.AddObserver(&a);
  store_.AddObserver(&b);
  store_.SetFileChecked({1, kGroupDeleted, 5}, true);
  store_.SetNodeCheckState({0, 0, kCategoryIdPicture}, kNodeChecked);
  filters_.SetSizeFilter(1, 2, true);
  EXPECT_FALSE(store_.IsFileChecked({1, kGroupDeleted, 5}));
  EXPECT_EQ(store_.GetNodeCheckState({0, 0, kCategoryIdPicture}), kNodeUnchecked);
  EXPECT_EQ(a.lines, std::vector<std::string>{"refresh"});
  EXPECT_EQ(b.lines, std::vector<std::string>{"refresh"});
}

TEST_F(SelectionStore, GoingHomeEmptiesTheStoreWithoutANotice) {
  NoticeLog a;
  store_.AddObserver(&a);
  store_.SetFileChecked({1, kGroupDeleted, 5}, true);
  store_.SetNodeCheckState({1, kGroupDeleted, kGroupDeleted}, kNodeChecked);
  states_.SetScanState(ScanState_Scanning);  // leaves both alone
  EXPECT_EQ(store_.GetCheckedFilesCount(), 1u);
  states_.SetScanState(ScanState_No);
  EXPECT_EQ(store_.GetCheckedFilesCount(), 0u);
  EXPECT_EQ(store_.GetNodeCheckState({1, kGroupDeleted, kGroupDeleted}), kNodeUnchecked);
  EXPECT_TRUE(a.lines.empty());
}

TEST_F(SelectionStore, NoticesReachObserversInOrderAndTwiceWhenRegisteredTwice) {
  NoticeLog a;
  store_.AddObserver(&a);
  store_.AddObserver(&a);
  store_.NotifyNodeChanged({0, 0, 6}, 1);
  store_.NotifyNodeCheckChanged({0, 0, 15}, 2);
  store_.NotifyAllCheckChanged({0, 0, 6}, 0);
  store_.NotifyRefresh();
  EXPECT_EQ(a.lines, (std::vector<std::string>{"changed 6 1", "changed 6 1", "check 15 2", "check 15 2", "all 6 0",
                                               "all 6 0", "refresh", "refresh"}));
}

TEST_F(SelectionStore, TheTwoSidesAreSeparateStores) {
  FilePathDCManager& path = FilePathDCManager::GetInstance();
  FileTypeDCManager& type = FileTypeDCManager::GetInstance();
  type.SetFileChecked({3, kGroupDeleted, 9}, true);
  EXPECT_FALSE(path.IsFileChecked({3, kGroupDeleted, 9}));
  type.ClearAll();
}

// The checked-file set against an ordered set of the same keys, over a long
// seeded run of inserts and erases: the table grows many times, keys
// collide and wrap around its end, erases land in the middle of runs of
// collided keys, and keys differ in one word only (three trees, five
// groups, contexts above bit 31).
TEST(CheckedFiles, HoldWhatAnOrderedSetHolds) {
  using Tuple = std::tuple<uintptr_t, uint32_t, uintptr_t>;
  const uintptr_t trees[] = {0x7f10, 0x7f20, uintptr_t{1} << 40};
  std::mt19937 random(71);
  auto any_key = [&] {
    return ScanItemComKey{trees[random() % 3], 1 + static_cast<uint32_t>(random() % 5),
                          (uintptr_t{0x55} << 36) + 48 * (random() % 9000)};
  };
  CheckedFileSet set;
  std::set<Tuple> model;
  auto same = [&] {
    std::set<Tuple> held;
    for (const ScanItemComKey& key : set)
      EXPECT_TRUE(held.emplace(key.volume, key.group, key.context).second);
    EXPECT_EQ(held, model);
    EXPECT_EQ(set.size(), model.size());
  };
  for (int step = 0; step < 120000; ++step) {
    const ScanItemComKey key = any_key();
    const Tuple t{key.volume, key.group, key.context};
    // Inserts outnumber erases while the set fills, then erases win.
    if (random() % 10 < (step < 80000 ? 6u : 3u)) {
      ASSERT_EQ(set.insert(key), model.insert(t).second) << "step " << step;
    } else {
      ASSERT_EQ(set.erase(key), model.erase(t)) << "step " << step;
    }
    ASSERT_EQ(set.count(key), model.count(t)) << "step " << step;
    if (step % 20000 == 0)
      same();
  }
  same();
  for (const Tuple& t : model)
    EXPECT_EQ(set.count({std::get<0>(t), std::get<1>(t), std::get<2>(t)}), 1u);
  const CheckedFileSet copy = set;
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.begin(), set.end());
  EXPECT_EQ(copy.size(), model.size());
  EXPECT_TRUE(set.insert({trees[0], 1, 8}));
  EXPECT_EQ(set.count({trees[0], 1, 8}), 1u);
  EXPECT_EQ(set.count({trees[1], 1, 8}), 0u);
}

TEST(CategoryTable, CategoriesHaveTheirIdsKeysAndTexts) {
  const FileCategoryTable& table = FileCategoryTable::GetInstance();
  struct Case {
    uint32_t id;
    std::u16string key;
  };
  const Case cases[] = {
      {6, u"图片"},    {7, u"视频"},  {8, u"音频"},      {9, u"文档"},  {10, u"邮件"},
      {11, u"数据库"}, {12, u"网络"}, {13, u"压缩文件"}, {14, u"其它"}, {3, u""},  // a status id is not a type
      {0, u""},        {999999, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(table.GetTypeKey(c.id), c.key);
    EXPECT_EQ(table.IsTopCategoryKey(c.key), !c.key.empty());
    if (!c.key.empty()) {
      EXPECT_EQ(table.GetTypeId(c.key), c.id);
    }
  }
  EXPECT_EQ(table.GetTypeId(u"删除的"), 0u);
  EXPECT_EQ(table.GetStatusKey(3), u"文件名丢失的");
  EXPECT_FALSE(table.IsTopCategoryKey(u".JPG"));
}

TEST(CategoryTable, ExtensionsKeepTheirIdsAcrossScans) {
  FileCategoryTable& table = FileCategoryTable::GetInstance();
  const uint32_t jpg = table.RegisterExtension(u".JPG");
  const uint32_t none = table.RegisterExtension(u"");
  const uint32_t png = table.RegisterExtension(u".PNG");
  for (uint32_t id : {jpg, none, png}) {
    EXPECT_GE(id, kFirstExtensionId);
    EXPECT_FALSE(FileCategoryTable::IsCategoryId(id));
  }
  EXPECT_NE(jpg, png);
  EXPECT_NE(jpg, none);
  // A second scan meets them again.
  EXPECT_EQ(table.RegisterExtension(u".PNG"), png);
  EXPECT_EQ(table.RegisterExtension(u".JPG"), jpg);
  EXPECT_EQ(table.GetTypeKey(jpg), u".JPG");
  EXPECT_EQ(table.GetTypeId(u".JPG"), jpg);
  EXPECT_EQ(table.GetTypeId(u".UNSEEN"), 0u);
  // A category word is no new extension.
  EXPECT_EQ(table.RegisterExtension(u"图片"), uint32_t{kCategoryIdPicture});
}

}  // namespace
