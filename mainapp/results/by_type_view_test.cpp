// The by-type view on real scans: the demo NTFS image (beach.jpg of 300 000
// bytes and the deleted sunset.jpg of 120 000 among text and office files)
// and the FAT32 fixture, shown in the main window's scan page and used with
// the mouse as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mainapp/results/by_type_view.h"
#include "mainapp/results/item_renderers.h"
#include "mainapp/results/result_view_test_support.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/file_key_hash.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/result_tree_test_support.h"
#include "mainapp/scancore/selection_store.h"
#include "mainapp/windows/recovery_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/virtual_keys.h"

namespace {

using vq::testing::ResultHost;
using vq::testing::ScannedImage;

// What the by-type store tells the category tree of a node's check state:
// the last state heard per node (the store keeps it for good).
class TreeNoticeRecorder final : public FileTypeDCObserver {
 public:
  static TreeNoticeRecorder& Get() {
    static TreeNoticeRecorder* recorder = [] {
      auto* made = new TreeNoticeRecorder;
      FileTypeDCManager::GetInstance().AddObserver(made);
      return made;
    }();
    return *recorder;
  }
  void DCRefreshNotify() override {}
  void DCNodeChangedNotify(const ScanItemComKey& key, int state) override { last[key] = state; }
  void DCNodeCheckNotify(const ScanItemComKey&, int) override {}
  void DCAllCheckNotify(const ScanItemComKey&, int) override {}
  std::unordered_map<ScanItemComKey, int, ScanItemComKeyHash> last;
};

class ByTypeView : public ::testing::Test {
 protected:
  void SetUp() override {
    FileTypeDCManager::GetInstance().ClearAll();
    GlobalStateManager::GetInstance().SetSortState(kSortNone);
    GlobalStateManager::GetInstance().SetScanResultDisplayMode(0);
  }
  void TearDown() override { FileTypeDCManager::GetInstance().ClearAll(); }

  // The view in the host, its notice 61 written down.
  void Show() {
    view_ = std::make_unique<MainWndScanTypeResult>(&host_);
    ASSERT_TRUE(view_->Init(host_.container()));
    host_.BindControl(view_->GetRoot(), NOTIFY_SELECT_INFO, [this](zuruva::_Msg* m) {
      infos_.push_back({reinterpret_cast<const char16_t*>(m->wparam), reinterpret_cast<const char16_t*>(m->lparam)});
    });
    host_.Settle();
  }
  // Asks for a category or extension and waits for its answer.
  void Open(uint32_t id) {
    const int seen = view_->AnswersSeen();
    view_->RequestData(id, true);
    host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the view's answer");
  }
  std::vector<std::u16string> RowNames() const {
    std::vector<std::u16string> names;
    for (const auto& row : view_->DisplayedRows())
      names.push_back(row->Name());
    return names;
  }
  // The list row control showing a row.
  zuruva::IBox* ListRow(int row) {
    zuruva::IVirtualListBox* list = view_->ListDisplay()->GetListBox();
    for (int i = 0; i < list->GetCount(); ++i) {
      zuruva::IControl* item = list->GetItemAt(i);
      if (ControlRowIndex(item) == row)
        return dynamic_cast<zuruva::IBox*>(item);
    }
    return nullptr;
  }
  void ClickRowCheck(int row) {
    zuruva::IBox* item = ListRow(row);
    ASSERT_NE(item, nullptr) << "row " << row << " is shown";
    host_.Click(item->FindCheckBox(u"ck_list_item"));
  }
  // "selected", "partial" or "plain", from the list's select-all box.
  std::string SelectAllLook() {
    auto* box = dynamic_cast<zuruva::ICheckBox*>(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
    if (box->IsSelected())
      return "selected";
    return view_->PlainLook() ? "plain" : "partial";
  }

  vq::testing::ProductSkinSession session_;
  ResultHost host_{session_.desktop()};
  std::unique_ptr<MainWndScanTypeResult> view_;
  std::vector<std::pair<std::u16string, std::u16string>> infos_;  // size, count
};

TEST_F(ByTypeView, TheImageCategoryShowsOneJpgRowSummedAndOpensToItsFilesInSortOrder) {
  ScannedImage scan("../demo/demo-ntfs");
  ASSERT_TRUE(scan.ok());
  Show();
  Open(kCategoryIdPicture);
  ASSERT_EQ(RowNames(), std::vector<std::u16string>{u".JPG"});
  const UIItemInfo jpg = *view_->DisplayedRows()[0];
  EXPECT_EQ(jpg.size, 420000u);
  EXPECT_EQ(jpg.key.context, FileCategoryTable::GetInstance().GetTypeId(u".JPG"));
  EXPECT_EQ(jpg.ParentKey().context, uint32_t{kCategoryIdPicture});
  zuruva::IBox* row = ListRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::u16string(row->FindLabel(u"lb_name")->GetText()), u"jpg");
  EXPECT_EQ(std::u16string(row->FindLabel(u"lb_size")->GetText()), u"410.16 KB");
  EXPECT_EQ(std::u16string(row->FindLabel(u"lb_file_type")->GetText()), u"Folder");

  // Double-clicking the row opens the extension (the context follows).
  struct Case {
    int sort;
    std::vector<std::u16string> names;
  };
  for (const Case& c : {Case{kSortLargestFirst, {u"beach.jpg", u"sunset.jpg"}},
                        Case{kSortSmallestFirst, {u"sunset.jpg", u"beach.jpg"}}}) {
    SCOPED_TRACE(c.sort);
    GlobalStateManager::GetInstance().SetSortState(c.sort);
    const int seen = view_->AnswersSeen();
    view_->OpenItem(0);
    EXPECT_EQ(GlobalStateManager::GetInstance().GetContextInfo().category, jpg.key.context);
    view_->ContextInfoRefreshNotify(0, 0, 0, GlobalStateManager::GetInstance().GetContextInfo().category);
    host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the files of .JPG");
    EXPECT_EQ(RowNames(), c.names);
    Open(kCategoryIdPicture);
  }
}

TEST_F(ByTypeView, ChecksOneByOneAndSelectAllDriveTheLooksTheStoreAndTheSelectInfo) {
  ScannedImage scan("../demo/demo-ntfs");
  ASSERT_TRUE(scan.ok());
  Show();
  const uint32_t jpg = FileCategoryTable::GetInstance().RegisterExtension(u".JPG");
  Open(jpg);
  ASSERT_EQ(view_->DisplayedRows().size(), 2u);
  EXPECT_EQ(SelectAllLook(), "plain");
  // The category tree hears the extension's node: partly checked while
  // some of its files are.
  auto& tree = TreeNoticeRecorder::Get().last;
  const ScanItemComKey node{0, 0, jpg};

  ClickRowCheck(0);
  EXPECT_EQ(SelectAllLook(), "partial");
  EXPECT_EQ(tree[node], kNodePartlyChecked);
  ClickRowCheck(1);
  EXPECT_EQ(SelectAllLook(), "selected");
  EXPECT_EQ(tree[node], kNodeChecked);
  EXPECT_EQ(FileTypeDCManager::GetInstance().GetCheckedFilesCount(), 2u);
  ASSERT_FALSE(infos_.empty());
  EXPECT_EQ(infos_.back(), std::make_pair(std::u16string(u"410.16 KB"), std::u16string(u"2")));
  ClickRowCheck(0);
  EXPECT_EQ(SelectAllLook(), "partial");
  EXPECT_EQ(tree[node], kNodePartlyChecked);
  ClickRowCheck(1);
  EXPECT_EQ(SelectAllLook(), "plain");
  EXPECT_EQ(tree[node], kNodeUnchecked);
  EXPECT_EQ(infos_.back(), std::make_pair(std::u16string(), std::u16string()));

  // The select-all box of the list.
  infos_.clear();
  host_.Click(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  EXPECT_EQ(SelectAllLook(), "selected");
  ASSERT_EQ(infos_.size(), 1u);
  EXPECT_EQ(infos_[0], std::make_pair(std::u16string(u"410.16 KB"), std::u16string(u"2")));
  EXPECT_TRUE(dynamic_cast<zuruva::ICheckBox*>(ListRow(1)->FindCheckBox(u"ck_list_item"))->IsSelected());
  EXPECT_EQ(view_->GetCheckedItems().size(), 2u);
  // Checks survive a rebuild: they come back from the store.
  Open(view_->OpenId());
  EXPECT_EQ(SelectAllLook(), "selected");
  host_.Click(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  EXPECT_EQ(SelectAllLook(), "plain");
  EXPECT_EQ(infos_.back(), std::make_pair(std::u16string(), std::u16string()));
}

TEST_F(ByTypeView, TreeNoticesKeyboardChecksAndAFilterChangeReachTheRows) {
  ScannedImage scan("../demo/demo-ntfs");
  ASSERT_TRUE(scan.ok());
  Show();
  Open(kCategoryIdDocument);
  ASSERT_EQ(view_->DisplayedRows().size(), 2u);  // docx, txt
  const ScanItemComKey txt = view_->DisplayedRows()[1]->key;
  // The category tree checks a node shown as a row, then the open node.
  view_->DCNodeCheckNotify(txt, kNodePartlyChecked);
  EXPECT_EQ(view_->CheckMap().Entries(), (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(SelectAllLook(), "partial");
  view_->DCNodeCheckNotify(ScanItemComKey{0, 0, 999999}, kNodeChecked);  // not shown: nothing
  EXPECT_EQ(view_->CheckMap().size(), 1u);
  view_->DCAllCheckNotify(ScanItemComKey{0, 0, kCategoryIdDocument}, kNodeChecked);
  EXPECT_EQ(SelectAllLook(), "selected");
  view_->DCAllCheckNotify(ScanItemComKey{}, kNodePartlyChecked);  // only 0 and 1 apply
  EXPECT_EQ(SelectAllLook(), "selected");
  view_->DCAllCheckNotify(ScanItemComKey{}, kNodeUnchecked);
  EXPECT_EQ(SelectAllLook(), "plain");

  // By keyboard: the row's check box takes the focus and Space checks it.
  const uint32_t jpg = FileCategoryTable::GetInstance().RegisterExtension(u".JPG");
  Open(jpg);
  auto* check = ListRow(0)->FindCheckBox(u"ck_list_item");
  check->SetFocus();
  host_.Key(vq::win::VK_SPACE);
  EXPECT_TRUE(FileTypeDCManager::GetInstance().IsFileChecked(view_->DisplayedRows()[0]->key));
  EXPECT_EQ(SelectAllLook(), "partial");

  // A filter change clears the store; the view asks again and shows the
  // rows unchecked.
  GlobalStateManager::GetInstance().SetContextType(jpg);
  FileTypeDCManager::GetInstance().FilterManagerNotify();
  const int seen = view_->AnswersSeen();
  view_->FilterManagerNotify();
  host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the answer after the filter change");
  EXPECT_EQ(view_->DisplayedRows().size(), 2u);
  EXPECT_TRUE(view_->CheckMap().empty());
  EXPECT_EQ(SelectAllLook(), "plain");
  GlobalStateManager::GetInstance().ResetContextInfo();
}

TEST_F(ByTypeView, APictureTileShowsItsThumbnailAfterTheThumbnailNotice) {
  // A preview cache of this process alone: other tests' previewers write
  // the thumbnails of the same pictures.
  vq::testing::RecoveryTestDataHome();
  ScannedImage scan("../demo/demo-ntfs");
  ASSERT_TRUE(scan.ok());
  Show();
  GlobalStateManager::GetInstance().SetScanResultDisplayMode(1);
  view_->ScanResultDisplayModeRefreshNotify(1);
  Open(FileCategoryTable::GetInstance().RegisterExtension(u".JPG"));
  EXPECT_EQ(view_->Pages()->GetCurSel(), 1);
  zuruva::IVirtualTileBox* tiles = view_->IconDisplay()->GetTileBox();
  ASSERT_GE(tiles->GetCount(), 1);
  auto* tile = dynamic_cast<zuruva::IBox*>(tiles->GetItemAt(0));
  const int row = ControlRowIndex(tile);
  ASSERT_GE(row, 0);
  const std::string png = vq::text::to_utf8(ThumbnailPath(view_->DisplayedRows()[size_t(row)]->key.context));
  std::filesystem::remove(png);
  host_.Settle();
  zuruva::IControl* icon = tile->FindControl(u"icon_type");
  EXPECT_NE(vq::text::to_utf8(icon->GetBkImage()).find("file_image_48"), std::string::npos);
  // The previewer wrote it; the thumbnail notice re-binds the tiles.
  std::filesystem::create_directories(std::filesystem::path(png).parent_path());
  std::filesystem::copy_file(kr::testing::source_dir() + "/mainapp/results/testdata/thumb.png", png,
                             std::filesystem::copy_options::overwrite_existing);
  view_->ThumbRefreshObserverNotify(0);
  host_.Settle();
  EXPECT_EQ(vq::text::to_utf8(icon->GetBkImage()), png);
  std::filesystem::remove(png);
  GlobalStateManager::GetInstance().SetScanResultDisplayMode(0);
}

TEST_F(ByTypeView, OnlyTheLatestQueryIsShownAndALateAnswerAfterGoingHomeIsDropped) {
  ScannedImage scan("../demo/demo-ntfs");
  ASSERT_TRUE(scan.ok());
  Show();
  // Two category clicks in quick succession: documents, then images.
  const int seen = view_->AnswersSeen();
  view_->RequestData(kCategoryIdDocument, true);
  view_->RequestData(kCategoryIdPicture, true);
  host_.SettleUntil([&] { return view_->AnswersSeen() >= seen + 2; }, "both answers");
  EXPECT_EQ(RowNames(), std::vector<std::u16string>{u".JPG"});
  EXPECT_EQ(view_->OpenId(), uint32_t{kCategoryIdPicture});

  // Home with a query queued: the answer is dropped, the view stays empty.
  view_->ScanStateRefreshNotify(ScanState_No);
  GlobalStateManager::GetInstance().SetGoHome(true);
  const int applied = view_->AnswersApplied();
  view_->RequestData(kCategoryIdDocument, true);
  host_.SettleUntil([&] { return view_->AnswersSeen() >= seen + 3; }, "the late answer");
  EXPECT_EQ(view_->AnswersApplied(), applied);
  EXPECT_TRUE(view_->DisplayedRows().empty());
}

TEST_F(ByTypeView, AnEmptyCategoryShowsTheEmptyPage) {
  ScannedImage scan("../demo/demo-ntfs");
  ASSERT_TRUE(scan.ok());
  Show();
  Open(kCategoryIdMail);
  EXPECT_TRUE(view_->AllRows().empty());
  auto* page = view_->GetRoot()->FindControl(u"no_scan_result");
  EXPECT_EQ(view_->Pages()->GetCurSel(), 0);
  EXPECT_TRUE(page->IsVisible());
  EXPECT_EQ(SelectAllLook(), "plain");
  Open(kCategoryIdPicture);
  EXPECT_EQ(view_->Pages()->GetCurSel(), 2) << "the list page";
  view_->ScanResultDisplayModeRefreshNotify(1);
  EXPECT_EQ(view_->Pages()->GetCurSel(), 1) << "the icon page";
}

TEST_F(ByTypeView, ExtensionsOutsideTheCatalogueAreOtherAndDatIsADocument) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  Open(kCategoryIdOther);
  const std::vector<std::u16string> other = RowNames();
  EXPECT_NE(std::find(other.begin(), other.end(), u".BIN"), other.end());
  Open(kCategoryIdDocument);
  const std::vector<std::u16string> documents = RowNames();
  EXPECT_NE(std::find(documents.begin(), documents.end(), u".DAT"), documents.end());
  Open(FileCategoryTable::GetInstance().RegisterExtension(u".DAT"));
  const std::vector<std::u16string> dat = RowNames();
  EXPECT_NE(std::find(dat.begin(), dat.end(), u"EMPTY.DAT"), dat.end());
}

// Up and Down on the focused list move the selection and the detail panel
// with it; on the tiles they move one row of tiles, the column kept.
TEST_F(ByTypeView, UpAndDownMoveTheSelectionInTheListAndTheTiles) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  Open(FileCategoryTable::GetInstance().RegisterExtension(u".TXT"));
  const size_t count = view_->DisplayedRows().size();
  ASSERT_GE(count, 10u);
  auto* panel_name = view_->ListDisplay()->GetRoot()->FindLabel(u"lb_name_list_container");
  zuruva::IVirtualListBox* list = view_->ListDisplay()->GetListBox();
  auto selected_row = [](zuruva::IListBox* box) { return ControlRowIndex(box->GetItemAt(box->GetCurSel())); };
  auto selected_place = [](zuruva::IListBox* box) {
    zuruva::Rect place;
    box->GetItemAt(box->GetCurSel())->GetPos(&place, false);
    return place;
  };
  list->SetFocus();
  struct Step {
    uint32_t key;
    int row;
  };
  for (const Step& step : {Step{vq::win::VK_DOWN, 1}, Step{vq::win::VK_DOWN, 2}, Step{vq::win::VK_UP, 1},
                           Step{vq::win::VK_UP, 0}, Step{vq::win::VK_UP, 0}}) {
    SCOPED_TRACE(step.row);
    host_.Key(step.key);
    EXPECT_EQ(view_->ListSelection(), step.row);
    EXPECT_EQ(selected_row(list), step.row);
    EXPECT_TRUE(std::u16string_view(panel_name->GetText()).ends_with(view_->DisplayedRows()[size_t(step.row)]->Name()))
        << "the detail panel follows";
  }

  GlobalStateManager::GetInstance().SetScanResultDisplayMode(1);
  view_->ScanResultDisplayModeRefreshNotify(1);
  host_.Settle();
  zuruva::IVirtualTileBox* tiles = view_->IconDisplay()->GetTileBox();
  tiles->SetFocus();
  ASSERT_EQ(selected_row(tiles), 0);
  const zuruva::Rect first = selected_place(tiles);
  host_.Key(vq::win::VK_DOWN);
  const int below = selected_row(tiles);
  ASSERT_GT(below, 0);
  ASSERT_LT(static_cast<size_t>(below), count) << "more tiles than one row holds";
  const zuruva::Rect next = selected_place(tiles);
  EXPECT_EQ(next.left, first.left) << "the same column";
  EXPECT_GT(next.top, first.top) << "the next row";
  host_.Key(vq::win::VK_UP);
  EXPECT_EQ(selected_row(tiles), 0);
  GlobalStateManager::GetInstance().SetScanResultDisplayMode(0);
}

// A scan made by hand into the model: kFiles text files in one folder of
// drive D, file i named "file_i.txt" and written at second (7 i) mod kFiles
// of an hour, so that time order is not the order of arrival.
class HandMadeScan {
 public:
  static constexpr int kFiles = 300;
  explicit HandMadeScan(ResultHost& host) : host_(host) {
    GlobalStateManager::GetInstance().SetGoHome(false);
    ThreadPool::StartAll();
    for (int i = 0; i < kFiles; ++i)
      names_.push_back(vq::text::from_utf8("file_" + std::to_string(i) + ".txt"));
    OnData([this] {
      DataThreadManager& data = DataThreadManager::GetInstance();
      data.InsertOpenCtxTreeInfos(kVolume, TreeSource::Volume(u'D'), 0, u"");
      data.InsertFolder(0, make_.Make(kFolder, 0, u"texts"));
      for (int i = 0; i < kFiles; ++i) {
        make_.sizes[kFirstFile + i] = 100;
        data.InsertFile(0, make_.Make(kFirstFile + i, kFolder, names_[size_t(i)], false, Time(i).c_str()));
      }
    });
  }
  ~HandMadeScan() {
    OnData([] { DataThreadManager::GetInstance().DeleteAllData(false); });
    ThreadPool::StopAll();
    GlobalStateManager::GetInstance().SetGoHome(true);
  }
  const std::u16string& Name(int file) const { return names_[size_t(file)]; }
  static std::u16string Time(int file) {
    const int second = file * 7 % kFiles;
    char text[32];
    std::snprintf(text, sizeof text, "2024/01/01 10:%02d:%02d", second / 60, second % 60);
    return vq::text::from_utf8(text);
  }

 private:
  static constexpr uintptr_t kVolume = 0x7f0000004000, kFolder = 0xF0, kFirstFile = 0x1000;
  void OnData(std::function<void()> task) {
    std::atomic<bool> done = false;
    ThreadPool::PostTask(ThreadSlot::Data, [&] {
      task();
      done = true;
    });
    host_.SettleUntil([&] { return done.load(); }, "the DATA thread");
  }
  ResultHost& host_;
  RecordMaker make_;
  std::vector<std::u16string> names_;
};

// Rows carry no texts of their own: each list row scrolled to shows its own
// file's name and time, in each sort order.
TEST_F(ByTypeView, RowsScrolledToShowTheirOwnFileInEverySortOrder) {
  HandMadeScan scan(host_);
  Show();
  std::vector<int> arrival(HandMadeScan::kFiles);
  for (int i = 0; i < HandMadeScan::kFiles; ++i)
    arrival[size_t(i)] = i;
  struct Case {
    int sort;
    bool newest_first;
  };
  for (const Case& c : {Case{kSortNone, false}, Case{kSortOldestFirst, false}, Case{kSortNewestFirst, true}}) {
    SCOPED_TRACE(c.sort);
    std::vector<int> order = arrival;  // the file each row shows
    if (c.sort != kSortNone) {
      std::sort(order.begin(), order.end(), [&](int a, int b) {
        return c.newest_first ? HandMadeScan::Time(a) > HandMadeScan::Time(b)
                              : HandMadeScan::Time(a) < HandMadeScan::Time(b);
      });
    }
    GlobalStateManager::GetInstance().SetSortState(c.sort);
    Open(FileCategoryTable::GetInstance().RegisterExtension(u".TXT"));
    ASSERT_EQ(view_->DisplayedRows().size(), order.size());
    zuruva::IVirtualListBox* list = view_->ListDisplay()->GetListBox();
    list->SetFocus();
    int last = -1;
    for (int page = 0; page < 60 && last < HandMadeScan::kFiles - 1; ++page) {
      host_.Key(vq::win::VK_NEXT);
      for (int i = 0; i < list->GetCount(); ++i)
        last = std::max(last, ControlRowIndex(list->GetItemAt(i)));
    }
    ASSERT_EQ(last, HandMadeScan::kFiles - 1) << "scrolled to the end";
    int checked = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* item = dynamic_cast<zuruva::IBox*>(list->GetItemAt(i));
      const int row = ControlRowIndex(item);
      if (row < 0 || !item->IsVisible())
        continue;
      SCOPED_TRACE(row);
      const int file = order[size_t(row)];
      EXPECT_EQ(std::u16string(item->FindLabel(u"lb_name")->GetText()), scan.Name(file));
      EXPECT_EQ(std::u16string(item->FindLabel(u"lb_modify_time")->GetText()), HandMadeScan::Time(file));
      ++checked;
    }
    EXPECT_GT(checked, 5) << "a page of rows was looked at";
  }
}

}  // namespace
