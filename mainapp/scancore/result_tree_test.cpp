// The result tree built from records made by hand: keys, groups, folder
// chains copied between groups, counts, renames, refusals and the reset.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <ctime>

#include "common/json_utils.h"
#include "common/log_capture_test_support.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/result_tree_test_support.h"
#include "platform/text/utf.h"

namespace {

constexpr uintptr_t kVolume = 0x7f0000001000;

TEST(FileKeyHash, IsTheXorOfEachWordsFnv1a) {
  struct Case {
    const char* name;
    ScanItemComKey key;
    uint32_t hash;
  };
  // FNV-1a of the words' bytes, least significant first: 0x811c9dc5 for no
  // bytes, 0xfb69b604 for the four bytes of 1.
  const Case cases[] = {
      {"pointer words over eight bytes, the group over four", {0x7f0012345678, 2, 0x55aa00001111}, 0xb379f039},
      {"a group root", {3, 3, 3}, 0x9bc23426},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileKeyHash(c.key), c.hash);
  }
  EXPECT_NE(FileKeyHash({1, 1, 0x100000001}), FileKeyHash({1, 1, 1}));  // the high half counts
}

TEST(StatusGroupOf, FollowsTheStatusAndTheDeletedFlag) {
  struct Case {
    int status;
    bool deleted;
    uint32_t group;
  };
  const Case cases[] = {
      {0, false, kGroupExisting},
      {0, true, kGroupDeleted},
      {4, false, kGroupDeleted},
      {3, true, kGroupNameLost},
      {1, false, kGroupDirectoryComplete},
      {2, true, kGroupPathLost},
      {7, false, 0},
      {-1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << "/" << c.deleted);
    EXPECT_EQ(StatusGroupOf(c.status, c.deleted), c.group);
  }
  EXPECT_EQ(FileCategoryTable::GetInstance().GetStatusKey(kGroupExisting), u"存在文件");
  EXPECT_EQ(FileCategoryTable::GetInstance().GetStatusKey(9), u"");
}

TEST(FileExtensionKey, IsTheUpperCasedPartFromTheLastDot) {
  struct Case {
    const char16_t* name;
    const char16_t* key;
  };
  const Case cases[] = {
      {u"a.jpg", u".JPG"},         {u"B.JPG", u".JPG"},        {u"README", u""},
      {u"archive.tar.gz", u".GZ"}, {u".profile", u".PROFILE"}, {u"notes. old", u""},
      {u"trailing.", u"."},        {u"Grüße.jpé", u".JPÉ"},    {u"отчёт.дос", u".ДОС"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name));
    EXPECT_EQ(FileExtensionKey(c.name), c.key);
  }
}

class ResultTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadPool::StartAllHandPumpedForTesting();
    GlobalStateManager::GetInstance().SetGoHome(false);
    data_.InsertOpenCtxTreeInfos(kVolume, TreeSource::Volume(u'D'), 0, u"");
    ASSERT_NE(data_.GetTree(kVolume), nullptr);
  }
  void TearDown() override {
    ThreadPool::StopAll();
    GlobalStateManager::GetInstance().SetGoHome(true);
  }
  const MultiwayTree& Tree() const { return *data_.GetTree(kVolume); }
  Node* At(uint32_t group, uintptr_t context) const { return Tree().Find({kVolume, group, context}); }
  static ScanItemComKey Key(uint32_t group, uintptr_t context) { return {kVolume, group, context}; }
  std::vector<uintptr_t> FilesIn(uint32_t group, uintptr_t context) const {
    std::vector<uintptr_t> files;
    if (Node* node = At(group, context))
      for (const auto& f : node->files)
        files.push_back(f->context);
    return files;
  }

  RecordMaker make_;
  DataThreadManager data_;
};

// Record times are remembered per hour; they must come out as the full
// conversion gives them, summer-time changes included.
TEST_F(ResultTreeTest, RecordTimesAreTheLocalTimesOfTheirTexts) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const char16_t* texts[] = {
      u"2024/01/01 10:00:00", u"2024/01/01 10:59:59", u"2024/07/01 12:34:56", u"2024/03/31 01:59:59",
      u"2024/03/31 02:30:00", u"2024/03/31 03:00:01", u"2024/10/27 02:30:00", u"2024/10/27 03:15:00",
      u"2024/01/01",          u"2024/01/01 10:00:60", u"1601/01/01 00:00:00", u"",
  };
  uintptr_t context = 0xF00;
  for (const char16_t* text : texts) {
    SCOPED_TRACE(vq::text::to_utf8(text));
    data_.InsertFile(0, make_.Make(++context, 0, u"f", false, text));
    data_.InsertFile(0, make_.Make(++context, 0, u"g", false, text));  // the remembered hour
    for (uintptr_t inserted : {context - 1, context}) {
      ASSERT_NE(data_.GetFile(inserted), nullptr);
      EXPECT_EQ(data_.GetFile(inserted)->time, ParseTimeText(text));
    }
  }
  unsetenv("TZ");
  tzset();
}

TEST_F(ResultTreeTest, ARegisteredVolumeHasItsRootAndOneRootPerGroup) {
  ASSERT_NE(Tree().Root(), nullptr);
  const Node& root = *Tree().Root();
  EXPECT_EQ(root.key, (ScanItemComKey{kVolume, 0, kVolume}));
  EXPECT_EQ(root.data->own_name, u"D:");
  std::vector<uint32_t> groups;
  for (const auto& child : root.children) {
    EXPECT_EQ(child->key.context, child->key.group);
    EXPECT_EQ(child->parent.lock().get(), &root);
    groups.push_back(child->key.group);
  }
  EXPECT_EQ(groups, (std::vector<uint32_t>{2, 3, 4, 5, 1}));
  const auto records = data_.TakeTreeNodeRebuilRecords();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].key, root.key);
  EXPECT_EQ(records[0].name, u"D:");
  EXPECT_TRUE(data_.TakeTreeNodeRebuilRecords().empty());

  // The letter reaches the state hub through queue 0.
  ThreadPool::RunUiTasks(50);
  EXPECT_EQ(GlobalStateManager::GetInstance().GetOpenCtxVolume(kVolume), u'D');

  const size_t mark = vq::testing::LogCapture::Mark();
  data_.InsertOpenCtxTreeInfos(kVolume, TreeSource::Volume(u'E'), 1, u"");
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"DataThreadManager::InsertOpenCtxTreeInfos", u"Scan_ASSERT"));
  EXPECT_EQ(data_.GetOpenContexts().size(), 1u);
  ASSERT_NE(data_.GetTreeSource(kVolume), nullptr);
  EXPECT_EQ(data_.GetTreeSource(kVolume)->letter, u'D');
}

TEST_F(ResultTreeTest, RootNamesTellTheVolumeAndTheRegion) {
  struct Case {
    const char* name;
    TreeSource source;
    int index;
    const char16_t* region;
    const char16_t* root;
  };
  const Case cases[] = {
      {"a volume by its letter", TreeSource::Volume(u'D'), 0, u"", u"D:"},
      {"its first unformatted region", TreeSource::Volume(u'D', 4096), 1, u"", u"D:(1)"},
      {"a lower-case letter", TreeSource::Volume(u'e'), 2, u"", u"e:(2)"},
      {"a disk region's first tree", TreeSource::Disk(12, 0), 0, u"Disk 2", u"Disk 2"},
      {"its later trees", TreeSource::Disk(12, 1 << 20), 3, u"Disk 2", u"Disk 2(3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TreeRootName(c.source, c.index, c.region), c.root);
  }
  std::string text;
  ASSERT_TRUE(JsonWriteText(TreeLocation(TreeSource::Volume(u'D')), text));
  EXPECT_EQ(text, "{\"vol\":\"D\"}\n");
  ASSERT_TRUE(JsonWriteText(TreeLocation(TreeSource::Disk(12, 1 << 20)), text));
  EXPECT_EQ(text, "{\"disk\":12,\"offset\":1048576}\n");
}

TEST_F(ResultTreeTest, AnExistingFileBelowADeletedFolderGetsACopyOfTheChain) {
  data_.InsertFolder(0, make_.Make(0xA0, 0x99, u"Old", true));  // parent never reported
  data_.InsertFolder(0, make_.Make(0xB0, 0xA0, u"Inner", true));
  data_.InsertFile(0, make_.Make(0xF0, 0xB0, u"kept.txt"));
  Node* inner = At(kGroupExisting, 0xB0);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(FilesIn(kGroupExisting, 0xB0), std::vector<uintptr_t>{0xF0});
  const Node* old = At(kGroupExisting, 0xA0);
  const Node* deleted_inner = At(kGroupDeleted, 0xB0);
  ASSERT_NE(old, nullptr);
  ASSERT_NE(deleted_inner, nullptr);
  ASSERT_NE(inner->parent.lock(), nullptr);
  ASSERT_NE(old->parent.lock(), nullptr);
  EXPECT_EQ(inner->parent.lock()->key, Key(kGroupExisting, 0xA0));
  EXPECT_EQ(old->parent.lock()->key, Key(kGroupExisting, kGroupExisting));
  EXPECT_EQ(inner->data, deleted_inner->data);  // one record, two places
  struct Count {
    ScanItemComKey key;
    int files;
  };
  const Count counts[] = {
      {Key(kGroupExisting, 0xB0), 1}, {Key(kGroupExisting, 0xA0), 1}, {Key(kGroupExisting, kGroupExisting), 1},
      {{kVolume, 0, kVolume}, 1},     {Key(kGroupDeleted, 0xB0), 0},  {Key(kGroupDeleted, kGroupDeleted), 0}};
  for (const Count& c : counts)
    EXPECT_EQ(data_.GetFileCount(c.key), c.files) << c.key.group << "/" << c.key.context;
}

TEST_F(ResultTreeTest, AFileOfAnUnknownFolderLandsUnderItsGroupRoot) {
  data_.InsertFile(2, make_.Make(0xF1, 0x1234, u"lost.bin"));
  EXPECT_EQ(FilesIn(kGroupPathLost, kGroupPathLost), std::vector<uintptr_t>{0xF1});
  EXPECT_EQ(data_.GetFileCount(Key(kGroupPathLost, kGroupPathLost)), 1);
  EXPECT_EQ(data_.GetFileCount({kVolume, 0, kVolume}), 1);
  const auto placed = data_.TakeFileNodeRebuilRecords();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].parent, Key(kGroupPathLost, kGroupPathLost));
  EXPECT_EQ(placed[0].key, Key(kGroupPathLost, 0xF1));
}

// Refused records leave the model as it was and are freed (the leak check
// of the sanitizer build would see one that is not).
TEST_F(ResultTreeTest, RefusedRecordsChangeNothing) {
  data_.InsertFolder(0, make_.Make(0xA0, 0, u"Docs"));
  data_.InsertFile(0, make_.Make(0xF0, 0xA0, u"a.txt"));
  const size_t mark = vq::testing::LogCapture::Mark();
  data_.InsertFile(0, make_.Make(0xF0, 0xA0, u"again.txt"));  // the same file twice
  data_.InsertFolder(0, make_.Make(0xA0, 0, u"Docs again"));
  data_.InsertFile(7, make_.Make(0xF7, 0xA0, u"seven.txt"));  // no such status
  data_.InsertFolder(7, make_.Make(0xA7, 0, u"Seven"));
  data_.UpdateFile(0, make_.Make(0xFF, 0xA0, u"never inserted.txt"));
  data_.InsertFile(0, nullptr);
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"DataThreadManager::InsertFile", u"Scan_ASSERT"));
  EXPECT_EQ(data_.GetFilesCount(), 1u);
  ASSERT_NE(data_.GetFile(0xF0), nullptr);
  ASSERT_NE(At(kGroupExisting, 0xA0), nullptr);
  EXPECT_EQ(data_.GetFile(0xF0)->record->name, std::u16string(u"a.txt"));
  EXPECT_EQ(At(kGroupExisting, 0xA0)->data->record->name, std::u16string(u"Docs"));
  EXPECT_EQ(At(kGroupExisting, 0xA7), nullptr);
  EXPECT_EQ(data_.GetFileCount(Key(kGroupExisting, 0xA0)), 1);

  GlobalStateManager::GetInstance().SetGoHome(true);  // the user left the results
  data_.InsertFile(0, make_.Make(0xF2, 0xA0, u"late.txt"));
  data_.InsertFolder(0, make_.Make(0xA2, 0, u"Late"));
  EXPECT_EQ(data_.GetFilesCount(), 1u);
  EXPECT_EQ(At(kGroupExisting, 0xA2), nullptr);
}

TEST_F(ResultTreeTest, RecordsBeforeAnyVolumeIsRegisteredAreRefused) {
  DataThreadManager empty;
  empty.InsertFile(0, make_.Make(0xF0, 0, u"a.txt"));
  empty.InsertFolder(0, make_.Make(0xA0, 0, u"Docs"));
  EXPECT_FALSE(empty.HasFiles());
}

TEST_F(ResultTreeTest, AFolderUpdateRenamesItsFirstGroupOnly) {
  data_.InsertFolder(4, make_.Make(0xA0, 0, u"$RXY56ZW"));  // deleted
  data_.InsertFolder(0, make_.Make(0xA0, 0, u"$RXY56ZW"));  // existing, a record of its own
  data_.TakeTreeNodeRebuilRecords();
  data_.UpdateFolder(4, make_.Make(0xA0, 0, u"alpha"));
  ASSERT_NE(At(kGroupDeleted, 0xA0), nullptr);
  ASSERT_NE(At(kGroupExisting, 0xA0), nullptr);
  EXPECT_EQ(At(kGroupDeleted, 0xA0)->data->record->name, std::u16string(u"alpha"));
  EXPECT_EQ(At(kGroupExisting, 0xA0)->data->record->name, std::u16string(u"$RXY56ZW"));
  const auto renamed = data_.TakeTreeNodeRebuilRecords();
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0].parent, ScanItemComKey{});
  EXPECT_EQ(renamed[0].key, Key(kGroupDeleted, 0xA0));
  EXPECT_EQ(renamed[0].name, u"alpha");
  data_.UpdateFolder(0, make_.Make(0xAB, 0, u"in no group"));  // ignored, freed
}

TEST_F(ResultTreeTest, ARenameMovesTheFileToItsNewExtension) {
  data_.InsertFoundFile(make_.Make(0xF1, 0, u"carved 1.zip"));  // carved: name lost
  data_.InsertFoundFile(make_.Make(0xF2, 0, u"carved 2.zip"));
  data_.InsertFile(3, make_.Make(0xF3, 0, u"carved 3.jpg"));
  data_.TakeTypeNodeRecords();
  data_.UpdateFile(3, make_.Make(0xF1, 0, u"carved 1.docx"));  // refined kind
  data_.UpdateFile(3, make_.Make(0xF3, 0, u"photo.JPG"));      // same extension, new name
  using Counts = std::vector<std::pair<std::u16string, uint32_t>>;
  EXPECT_EQ(data_.SelectExtensionCounts(), (Counts{{u".ZIP", 1}, {u".JPG", 1}, {u".DOCX", 1}}));
  const auto docx = data_.SelectFilesWhereExtensionEqualAndSort(u".docx", kSortNone);
  ASSERT_EQ(docx.size(), 1u);
  EXPECT_EQ(docx[0]->Name(), u"carved 1.docx");
  const auto types = data_.TakeTypeNodeRecords();
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].extension, u".DOCX");
  EXPECT_EQ(types[0].context, 0xF1u);

  data_.UpdateFile(3, make_.Make(0xF2, 0, u"carved 2.xlsx"));  // the last ".ZIP" goes
  EXPECT_EQ(data_.SelectExtensionCounts(), (Counts{{u".JPG", 1}, {u".DOCX", 1}, {u".XLSX", 1}}));
  EXPECT_TRUE(data_.SelectFilesWhereExtensionEqualAndSort(u".zip", kSortNone).empty());
  // Group, status and place stay.
  EXPECT_EQ(FilesIn(kGroupNameLost, kGroupNameLost), (std::vector<uintptr_t>{0xF1, 0xF2, 0xF3}));
  ASSERT_NE(data_.GetFile(0xF1), nullptr);
  EXPECT_EQ(data_.GetFile(0xF1)->status, 3);
}

TEST_F(ResultTreeTest, AResetClosesEveryVolumeAndEmptiesTheModel) {
  static std::vector<volume_handle*> closed;
  closed.clear();
  const EngineApi saved = g_EngineApi;
  g_EngineApi.close_volume = [](volume_handle* v) { closed.push_back(v); };
  data_.InsertOpenCtxTreeInfos(kVolume + 8, TreeSource::Volume(u'D', 4096), 1, u"");
  data_.InsertFile(0, make_.Make(0xF0, 0, u"a.txt"));
  data_.DeleteAllData(true);
  g_EngineApi = saved;
  EXPECT_EQ(closed, (std::vector<volume_handle*>{reinterpret_cast<volume_handle*>(kVolume),
                                                 reinterpret_cast<volume_handle*>(kVolume + 8)}));
  EXPECT_FALSE(data_.HasFiles());
  EXPECT_EQ(data_.GetTree(kVolume), nullptr);
  EXPECT_EQ(data_.GetFirstOpenCtx(), 0u);
  EXPECT_TRUE(data_.SelectExtensionCounts().empty());
  EXPECT_TRUE(data_.TakeFileNodeRebuilRecords().empty());
  EXPECT_TRUE(data_.TakeTreeNodeRebuilRecords().empty());
  EXPECT_TRUE(data_.TakeTypeNodeRecords().empty());
  EXPECT_EQ(data_.FolderTotalSize({kVolume, 0, kVolume}), 0u);
}

// A chain of folders as deep as a damaged medium may describe: counting,
// sizing and tearing it down use no recursion.
TEST_F(ResultTreeTest, AFolderChainOfAnyDepthIsHandledWithoutRecursion) {
  constexpr uintptr_t kDepth = 50000;
  for (uintptr_t i = 1; i <= kDepth; ++i)
    data_.InsertFolder(0, make_.Make(0x10000 + i, 0x10000 + i - 1, u"d"));
  make_.sizes[0xF0] = 77;
  data_.InsertFile(0, make_.Make(0xF0, 0x10000 + kDepth, u"leaf.bin"));
  EXPECT_EQ(data_.GetFileCount(Key(kGroupExisting, 0x10001)), 1);
  EXPECT_EQ(data_.FolderTotalSize({kVolume, 0, kVolume}), 77u);
  EXPECT_EQ(data_.SelectParentsFoldersWhereFolderEqual(Key(kGroupExisting, 0x10000 + kDepth)).size(), kDepth + 2);
  data_.DeleteAllData(false);
}

#ifndef NDEBUG
// The result tree belongs to the DATA thread: with the queues running, a
// query from any other thread stops the program at the call.
TEST(ResultTreeDeathTest, AQueryFromAnotherThreadThanDataEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ThreadPool::StartAll();
        (void)DataThreadManager::GetInstance().GetAllFilesSize();
      },
      "GetAllFilesSize runs only on the DATA Thread");
}
#endif

}  // namespace
