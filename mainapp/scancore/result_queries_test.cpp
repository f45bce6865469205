// The result views' queries on a small tree made by hand:
//
//   D: / existing / Docs (2024/01/02)   a.txt 100, photo.JPG 5000
//                         / Empty / Also empty      (no files)
//                         / Big (2023/05/05)       big.bin 9000
//                 / jpgfile.txt 10, README 1
//        path lost / gone.jpg 70 (deleted)
#include <gtest/gtest.h>

#include "common/log_capture_test_support.h"
#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/result_tree_test_support.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"

namespace {

constexpr uintptr_t kVolume = 0x7f0000002000;
constexpr uintptr_t kDocs = 0xD0, kEmpty = 0xE0, kAlsoEmpty = 0xE1, kBig = 0xB0;

std::vector<std::u16string> names(const UIItemList& rows) {
  std::vector<std::u16string> out;
  for (const auto& row : rows)
    out.push_back(row->Name());
  return out;
}

class ResultQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadPool::StartAllHandPumpedForTesting();
    GlobalStateManager::GetInstance().SetGoHome(false);
    data_.InsertOpenCtxTreeInfos(kVolume, TreeSource::Volume(u'D'), 0, u"");
    data_.InsertFolder(0, make_.Make(kDocs, 0, u"Docs", false, u"2024/01/02 10:00:00"));
    data_.InsertFolder(0, make_.Make(kEmpty, kDocs, u"Empty"));
    data_.InsertFolder(0, make_.Make(kAlsoEmpty, kEmpty, u"Also empty"));
    data_.InsertFolder(0, make_.Make(kBig, kDocs, u"Big", false, u"2023/05/05 10:00:00"));
    File(0xF1, kDocs, u"a.txt", 100, 0, u"2024/03/01 00:00:00");
    File(0xF2, kDocs, u"photo.JPG", 5000, 0, u"2022/03/01 00:00:00");
    File(0xF3, kBig, u"big.bin", 9000, 0, u"2023/03/01 00:00:00");
    File(0xF4, 0, u"jpgfile.txt", 10, 0, u"");
    File(0xF5, 0, u"README", 1, 0, u"");
    File(0xF6, 0x4444, u"gone.jpg", 70, 2, u"", true);
  }
  void TearDown() override {
    ThreadPool::StopAll();
    GlobalStateManager::GetInstance().SetGoHome(true);
  }
  void File(uintptr_t context, uintptr_t parent, const char16_t* name, uint64_t size, int status, const char16_t* time,
            bool deleted = false) {
    make_.sizes[context] = size;
    data_.InsertFile(status, make_.Make(context, parent, name, deleted, time));
  }
  static ScanItemComKey Existing(uintptr_t context) { return {kVolume, kGroupExisting, context}; }

  RecordMaker make_;
  DataThreadManager data_;
};

TEST_F(ResultQueriesTest, FoldersListOnlyThoseWithFilesInEveryOrder) {
  using Names = std::vector<std::u16string>;
  struct Case {
    const char* name;
    ScanItemComKey folder;
    int sort_state;
    Names folders;
  };
  const Case cases[] = {
      {"insertion order", Existing(kDocs), kSortNone, {u"Big"}},
      {"a folder of empty folders lists none", Existing(kEmpty), kSortNone, {}},
      {"the group root, unsorted", Existing(kGroupExisting), kSortNone, {u"Docs"}},
      {"the volume root, insertion order", {kVolume, 0, kVolume}, kSortNone, {u"", u""}},
      {"largest first", {kVolume, 0, kVolume}, kSortLargestFirst, {u"", u""}},
      {"an unknown sort state keeps the order", Existing(kDocs), 7, {u"Big"}},
      {"an unknown folder", Existing(0x999), kSortNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(data_.SelectFoldersWhereFolderEqualAndSort(c.folder, c.sort_state)), c.folders);
  }
  // Below the volume root: the path-lost group (70) before the existing (14111).
  auto roots = data_.SelectFoldersWhereFolderEqualAndSort({kVolume, 0, kVolume}, kSortNone);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->key.group, kGroupPathLost);
  EXPECT_EQ(roots[0]->size, 70u);
  EXPECT_EQ(roots[1]->size, 14111u);
  EXPECT_EQ(roots[1]->kind, kItemKindFolder);
  EXPECT_EQ(roots[1]->ParentKey(), (ScanItemComKey{kVolume, 0, kVolume}));
  roots = data_.SelectFoldersWhereFolderEqualAndSort({kVolume, 0, kVolume}, kSortLargestFirst);
  EXPECT_EQ(roots[0]->size, 14111u);
  const auto docs = data_.SelectFoldersWhereFolderEqualAndSort(Existing(kGroupExisting), kSortNone);
  EXPECT_EQ(docs[0]->TimeText(), u"2024/01/02 10:00:00");
  EXPECT_EQ(docs[0]->size, 14100u);
}

TEST_F(ResultQueriesTest, FilesOfAFolderCarryTheirRecord) {
  using Names = std::vector<std::u16string>;
  struct Case {
    int sort_state;
    Names files;
  };
  const Case cases[] = {
      {kSortNone, {u"a.txt", u"photo.JPG"}},          {kSortNewestFirst, {u"a.txt", u"photo.JPG"}},
      {kSortOldestFirst, {u"photo.JPG", u"a.txt"}},   {kSortLargestFirst, {u"photo.JPG", u"a.txt"}},
      {kSortSmallestFirst, {u"a.txt", u"photo.JPG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort_state);
    EXPECT_EQ(names(data_.SelectFilesWhereFolderEqualAndSort(Existing(kDocs), c.sort_state)), c.files);
  }
  const auto rows = data_.SelectFilesWhereFolderEqualAndSort(Existing(kDocs), kSortNone);
  EXPECT_EQ(rows[1]->key, Existing(0xF2));
  EXPECT_EQ(rows[1]->ParentKey(), Existing(kDocs));
  EXPECT_EQ(rows[1]->size, 5000u);
  EXPECT_EQ(rows[1]->TimeText(), u"2022/03/01 00:00:00");
  EXPECT_TRUE(rows[1]->path_known);

  const size_t mark = vq::testing::LogCapture::Mark();
  EXPECT_TRUE(data_.SelectFilesWhereFolderEqualAndSort({0, kGroupExisting, kDocs}, kSortNone).empty());
  EXPECT_TRUE(data_.SelectFoldersWhereFolderEqualAndSort({0, kGroupExisting, kDocs}, kSortNone).empty());
  EXPECT_TRUE(data_.SelectParentsFoldersWhereFolderEqual({0, kGroupExisting, kDocs}).empty());
  EXPECT_TRUE(
      vq::testing::LogCapture::Has(mark, u"DataThreadManager::SelectFilesWhereFolderEqualAndSort", u"Scan_ASSERT"));
}

// Rows are made in blocks of several hundred: a list over two blocks long
// holds every file once, in order and sorted across the blocks, and a row
// kept by a view outlives the list it came in.
TEST_F(ResultQueriesTest, ALongListHoldsEveryFileAndAKeptRowOutlivesIt) {
  constexpr size_t kCount = 1100;
  for (size_t i = 0; i < kCount; ++i) {
    // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
    VQ_CONTAINER_WARNINGS_OFF
    const std::u16string name = vq::text::from_utf8("f" + std::to_string(i) + ".dat");
    VQ_CONTAINER_WARNINGS_ON
    File(0x10000 + i, kEmpty, name.c_str(), 1000 + i, 0, u"2024/01/01 00:00:00");
  }
  UIItemList rows = data_.SelectFilesWhereFolderEqualAndSort(Existing(kEmpty), kSortNone);
  ASSERT_EQ(rows.size(), kCount);
  size_t misplaced = 0;
  for (size_t i = 0; i < kCount; ++i) {
    if (rows[i]->key != Existing(0x10000 + i) || rows[i]->size != 1000 + i)
      ++misplaced;
  }
  EXPECT_EQ(misplaced, 0u);
  UIItemList largest = data_.SelectFilesWhereExtensionEqualAndSort(u".dat", kSortLargestFirst);
  ASSERT_EQ(largest.size(), kCount);
  EXPECT_EQ(largest.front()->Name(), u"f1099.dat");
  EXPECT_EQ(largest.back()->Name(), u"f0.dat");
  EXPECT_EQ(data_.SearchFiles(u"F10", kSortNone).size(), 111u);  // f10, f100-f109, f1000-f1099

  const std::shared_ptr<UIItemInfo> kept = rows[kCount - 1];
  rows = {};
  largest = {};
  EXPECT_EQ(kept->Name(), u"f1099.dat");
  EXPECT_EQ(kept->TimeText(), u"2024/01/01 00:00:00");
}

TEST_F(ResultQueriesTest, SearchesIgnoreCase) {
  using Names = std::vector<std::u16string>;
  struct Case {
    const char16_t* text;
    Names found;  // in context order
  };
  const Case cases[] = {
      {u"jpg", {u"photo.JPG", u"jpgfile.txt", u"gone.jpg"}},
      {u"JPGF", {u"jpgfile.txt"}},
      {u"", {u"a.txt", u"photo.JPG", u"big.bin", u"jpgfile.txt", u"README", u"gone.jpg"}},
      {u"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.text));
    EXPECT_EQ(names(data_.SearchFiles(c.text, kSortNone)), c.found);
  }
  EXPECT_EQ(names(data_.SearchFiles(u"jpg", kSortLargestFirst)), (Names{u"photo.JPG", u"gone.jpg", u"jpgfile.txt"}));
  const auto lost = data_.SearchFiles(u"gone", kSortNone);
  EXPECT_FALSE(lost[0]->path_known);  // path lost
  EXPECT_EQ(lost[0]->key.group, kGroupPathLost);
}

// A match may start inside a partial one: "002" in "WA0002", "aab" in
// "aaab".
TEST_F(ResultQueriesTest, SearchesFindMatchesThatStartInsideAnEarlierPartialOne) {
  File(0xF7, 0, u"IMG-20191006-WA0002.jpg", 5, 0, u"");
  File(0xF8, 0, u"aaab.txt", 5, 0, u"");
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> found;
  };
  const Case cases[] = {
      {u"002", {u"IMG-20191006-WA0002.jpg"}},
      {u"AAB", {u"aaab.txt"}},
      {u"0003", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.text));
    EXPECT_EQ(names(data_.SearchFiles(c.text, kSortNone)), c.found);
  }
}

TEST_F(ResultQueriesTest, ExtensionsCountSumAndSelectByCategory) {
  using Counts = std::vector<std::pair<std::u16string, uint32_t>>;
  EXPECT_EQ(data_.SelectExtensionCounts(), (Counts{{u".TXT", 2}, {u".JPG", 2}, {u".BIN", 1}, {u"", 1}}));
  EXPECT_EQ(names(data_.SelectFilesWhereExtensionEqualAndSort(u".jpg", kSortSmallestFirst)),
            (std::vector<std::u16string>{u"gone.jpg", u"photo.JPG"}));
  EXPECT_EQ(names(data_.SelectFilesWhereExtensionEqualAndSort(u"", kSortNone)), std::vector<std::u16string>{u"README"});

  using Extensions = std::vector<std::u16string>;
  struct Case {
    const char16_t* category;
    Extensions extensions;
  };
  const Case cases[] = {
      {kCategoryPicture, {u".JPG"}},
      {kCategoryDocument, {u".TXT"}},
      {kCategoryOther, {u".BIN", u""}},
      {kCategoryVideo, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.category));
    EXPECT_EQ(data_.SelectExtensionsWhereTypeEqual(c.category), c.extensions);
  }

  UIItemList rows;
  for (const char16_t* extension : {u".TXT", u".JPG", u".NONE"}) {
    rows.push_back(std::make_shared<UIItemInfo>());
    rows.back()->SetName(extension);
  }
  data_.SumExtensionSizesAndSort(rows, kSortLargestFirst);
  EXPECT_EQ(names(rows), (std::vector<std::u16string>{u".JPG", u".TXT", u".NONE"}));
  EXPECT_EQ(rows[0]->size, 5070u);
  EXPECT_EQ(rows[2]->size, 0u);
  EXPECT_EQ(data_.SelectExtensionCounts().size(), 4u);  // a sum adds no extension
}

TEST_F(ResultQueriesTest, ParentsRunFromTheRootToTheFolder) {
  const auto chain = data_.SelectParentsFoldersWhereFolderEqual(Existing(kEmpty));
  EXPECT_EQ(names(chain), (std::vector<std::u16string>{u"D:", u"", u"Docs", u"Empty"}));
  EXPECT_EQ(chain[1]->key, Existing(kGroupExisting));
  EXPECT_EQ(chain[2]->time, data_.GetTree(kVolume)->Find(Existing(kDocs))->data->time);
  EXPECT_EQ(data_.SelectParentsFoldersWhereFolderEqual(Existing(kGroupExisting)).size(), 2u);
}

// The engine can size files only: a key that is no folder node is sized
// only when its context is a file of the model.
TEST_F(ResultQueriesTest, FolderTotalSizeAsksTheEngineOnlyAboutFiles) {
  struct Case {
    const char* name;
    ScanItemComKey key;
    uint64_t size;
  };
  const Case cases[] = {
      {"a folder: every file below it", Existing(kDocs), 14100},
      {"a folder without files", Existing(kEmpty), 0},
      {"the volume root", {kVolume, 0, kVolume}, 14181},
      {"a file's key", Existing(0xF2), 5000},
      {"a folder's context in a group it is not in", {kVolume, kGroupNameLost, kDocs}, 0},
      {"an item the model never had", Existing(0xDEAD), 0},
      {"another volume's root", {0x1234, 0, 0x1234}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_.sized.clear();
    EXPECT_EQ(data_.FolderTotalSize(c.key), c.size);
    for (uintptr_t asked : make_.sized)
      EXPECT_NE(data_.GetFile(asked), nullptr) << "item_size asked about " << asked;
  }
  EXPECT_EQ(data_.GetAllFilesSize(), 14181u);
  EXPECT_EQ(data_.GetFilesCount(), 6u);
  EXPECT_EQ(data_.GetFirstOpenCtx(), kVolume);
}

TEST_F(ResultQueriesTest, RefreshTakesTheCurrentNameAndPathState) {
  auto rows = data_.SearchFiles(u"", kSortNone);
  for (auto& row : rows)
    row->path_known = false;
  data_.UpdateFile(0, make_.Make(0xF1, kDocs, u"notes.txt"));  // a restored name
  data_.RefreshItemInfos(rows);
  EXPECT_EQ(rows[0]->Name(), u"notes.txt");
  EXPECT_TRUE(rows[0]->path_known);
  EXPECT_FALSE(rows[5]->path_known);  // gone.jpg: path lost
}

// What recovery is handed: the by-type and by-path views give rows of keys
// only, a saved file list rows with the names it was saved with, the search
// view copies of its rows. After the refresh each reads its file's record;
// a row whose file the model does not hold keeps what it had.
TEST_F(ResultQueriesTest, RowsForRecoveryTakeTheirFilesNames) {
  const UIItemList searched = data_.SearchFiles(u"photo", kSortNone);
  ASSERT_EQ(searched.size(), 1u);
  struct Case {
    const char* name;
    std::shared_ptr<UIItemInfo> row;
    std::u16string expected_name;
    std::u16string expected_time;
  };
  const auto key_only = [](uintptr_t context) {
    auto row = std::make_shared<UIItemInfo>();
    row->key = Existing(context);
    return row;
  };
  const auto saved = [&](uintptr_t context, const char16_t* name) {
    auto row = key_only(context);
    row->SetName(name);
    return row;
  };
  const Case cases[] = {
      {"a checked key", key_only(0xF3), u"big.bin", u"2023/03/01 00:00:00"},
      {"a saved name is the model's now", saved(0xF1, u"old name.txt"), u"a.txt", u"2024/03/01 00:00:00"},
      {"a copy of a search hit", std::make_shared<UIItemInfo>(*searched[0]), u"photo.JPG", u"2022/03/01 00:00:00"},
      {"a file the model lacks", saved(0xBAD, u"kept.txt"), u"kept.txt", u""},
  };
  UIItemList rows;
  for (const Case& c : cases)
    rows.push_back(c.row);
  data_.RefreshItemInfos(rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.row->Name(), c.expected_name);
    EXPECT_EQ(c.row->TimeText(), c.expected_time);
  }
}

// Rows read their texts from the records when asked: a record replaced
// after the list was made shows through, hand-given texts win over the
// record, and once the model is emptied (its records freed, its volumes
// closed) no row reads anything.
TEST_F(ResultQueriesTest, RowsReadTheirRecordsUntilTheModelGoes) {
  UIItemList files = data_.SelectFilesWhereFolderEqualAndSort(Existing(kDocs), kSortOldestFirst);
  const UIItemList folders = data_.SelectFoldersWhereFolderEqualAndSort(Existing(kGroupExisting), kSortNone);
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(folders.size(), 1u);
  data_.UpdateFile(0, make_.Make(0xF2, kDocs, u"holiday.jpg", false, u"2021/07/07 07:07:07"));
  data_.UpdateFolder(0, make_.Make(kDocs, 0, u"Papers", false, u"2020/01/01 01:01:01"));
  EXPECT_EQ(files[0]->Name(), u"holiday.jpg");
  EXPECT_EQ(files[0]->TimeText(), u"2021/07/07 07:07:07");
  EXPECT_EQ(files[0]->ParentKey(), Existing(kDocs));
  EXPECT_EQ(folders[0]->Name(), u"Papers");
  EXPECT_EQ(folders[0]->TimeText(), u"2020/01/01 01:01:01");
  EXPECT_EQ(folders[0]->ParentKey(), Existing(kGroupExisting));

  UIItemInfo given = *files[1];
  given.SetName(u"shown as.txt");
  EXPECT_EQ(given.Name(), u"shown as.txt");
  EXPECT_EQ(given.TimeText(), u"2024/03/01 00:00:00") << "the time still comes from the record";
  EXPECT_EQ(files[1]->Name(), u"a.txt") << "the list's row is not the copy";

  data_.DeleteAllData(false);
  for (const UIItemInfo* row : {files[0].get(), files[1].get(), folders[0].get(), &given}) {
    SCOPED_TRACE(row == &given ? "given a name" : "from the model");
    EXPECT_EQ(row->Name(), row == &given ? u"shown as.txt" : u"");
    EXPECT_TRUE(row->TimeText().empty());
  }
  EXPECT_EQ(files[0]->ParentKey(), ScanItemComKey{});
  EXPECT_EQ(folders[0]->ParentKey(), Existing(kGroupExisting)) << "a folder row is given its parent";
  EXPECT_EQ(files[0]->size, 5000u) << "what the row holds stays";
}

TEST(ResultSorter, OrdersByTimeOrSize) {
  auto row = [](int64_t time, uint64_t size) {
    auto r = std::make_shared<UIItemInfo>();
    r->time = time;
    r->size = size;
    r->SetName(std::u16string(1, static_cast<char16_t>(u'a' + time)));
    return r;
  };
  struct Case {
    int state;
    const char16_t* order;
  };
  const Case cases[] = {{0, u"bdac"}, {1, u"dcba"},  {2, u"abcd"}, {3, u"adcb"},
                        {4, u"bcda"}, {-1, u"bdac"}, {5, u"bdac"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    UIItemList rows = {row(1, 10), row(3, 30), row(0, 40), row(2, 20)};
    EXPECT_TRUE(ResultSorter::GetInstance().Sort(rows, c.state));
    std::u16string order;
    for (const auto& r : rows)
      order += r->Name();
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
