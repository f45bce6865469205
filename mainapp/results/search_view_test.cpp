// The search results on real scans of the FAT32 and exFAT fixtures, shown
// in the main window's layout and used with the mouse as a user does; the
// notices go to the real top and bottom bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/log_capture_test_support.h"
#include "common/text_utils.h"
#include "mainapp/results/result_view_test_support.h"
#include "mainapp/results/search_view.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/windows/filter_menus.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/scan_bottom_bar.h"
#include "mainapp/windows/scan_top_bar.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "zuruva/controls/rich_edit.h"

namespace {

namespace fs = std::filesystem;
using vq::testing::LogCapture;
using vq::testing::ResultHost;
using vq::testing::ScannedImage;
using vq::text::to_utf8;

class SearchResults : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalStateManager& states = GlobalStateManager::GetInstance();
    states.SetSortState(kSortNone);
    states.SetScanResultDisplayMode(0);
    states.SetScanResultShowType(2);
    top_bar_.Init(&host_, Box(u"scan_topbar_container"));
    bottom_bar_.Init(&host_, Box(u"scan_bottombar_container"));
    bottom_bar_.ScanResultShowTypeRefreshNotify(2);
  }
  void TearDown() override { GlobalStateManager::GetInstance().SetScanResultShowType(0); }

  zuruva::IBox* Box(const char16_t* name) {
    return dynamic_cast<zuruva::IBox*>(vq::testing::FindWindowControl(host_.hwnd(), name));
  }
  std::u16string Text(const char16_t* name) {
    auto* label = dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(host_.hwnd(), name));
    return label != nullptr ? std::u16string(label->GetText()) : u"<none>";
  }
  // The view where the main window puts it, its notices passed on to the
  // bars as the main window does, and written down.
  void Show() {
    view_ = HostSearchResult(&host_, Box(u"search_show_container"));
    ASSERT_NE(view_, nullptr);
    host_.BindControl(view_->GetRootControl(), kNotifySearchHits, [this](zuruva::_Msg* m) {
      counts_.push_back(static_cast<int>(m->lparam));
      top_bar_.SetSearchStatistics(static_cast<int>(m->lparam));
    });
    host_.BindControl(view_->GetRootControl(), kNotifySearchSelectInfo, [this](zuruva::_Msg* m) {
      const std::u16string size = reinterpret_cast<const char16_t*>(m->wparam);
      const std::u16string count = reinterpret_cast<const char16_t*>(m->lparam);
      infos_.emplace_back(size, count);
      bottom_bar_.SetSelectInfo(count, size, 60);
    });
    if (auto* tab = dynamic_cast<zuruva::ITabBox*>(vq::testing::FindWindowControl(host_.hwnd(), u"result_search_tab")))
      tab->SelectItem(u"search_show_container");
    host_.Settle();
  }
  // Starts a search and waits for its answer.
  void Search(const std::u16string& key, bool force = false) {
    const int seen = view_->AnswersSeen();
    view_->SetSearchKey(key, force);
    host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the search's answer");
  }
  std::vector<std::u16string> HitNames() const {
    std::vector<std::u16string> names;
    for (const auto& row : view_->DisplayedRows())
      names.push_back(row->Name());
    return names;
  }
  // The row's control in the list, or in the tiles while they show.
  zuruva::IBox* ListRow(int row) {
    const bool tiles = GlobalStateManager::GetInstance().GetScanResultDisplayMode() == 1;
    zuruva::IBox* box = tiles ? static_cast<zuruva::IBox*>(view_->IconDisplay()->GetTileBox())
                              : static_cast<zuruva::IBox*>(view_->ListDisplay()->GetListBox());
    for (int i = 0; i < box->GetCount(); ++i) {
      if (ControlRowIndex(box->GetItemAt(i)) == row)
        return dynamic_cast<zuruva::IBox*>(box->GetItemAt(i));
    }
    return nullptr;
  }
  void ClickRowCheck(int row) {
    zuruva::IBox* item = ListRow(row);
    ASSERT_NE(item, nullptr) << "row " << row << " is shown";
    const bool tiles = GlobalStateManager::GetInstance().GetScanResultDisplayMode() == 1;
    host_.Click(item->FindCheckBox(tiles ? u"ck_icon_item" : u"ck_list_item"));
  }
  std::string SelectAllLook() {
    auto* box = dynamic_cast<zuruva::ICheckBox*>(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
    if (box->IsSelected())
      return view_->PlainLook() ? "selected" : "selected, partial look";
    return view_->PlainLook() ? "plain" : "partial";
  }
  // The red pieces of a row's highlighted name.
  std::u16string RedText(int row) {
    zuruva::IBox* item = ListRow(row);
    auto* rich = item != nullptr ? dynamic_cast<zuruva::RichEdit*>(item->FindRichEdit(u"re_name")) : nullptr;
    if (rich == nullptr || !rich->IsVisible())
      return u"<no highlight>";
    const std::u16string text = rich->GetTextString();
    std::u16string red;
    for (size_t i = 0; i < text.size(); ++i) {
      if (rich->store().FormatAt(static_cast<int32_t>(i)).color == 0xFFFF0000)
        red += text[i];
    }
    return red;
  }

  vq::testing::ProductSkinSession session_;
  ResultHost host_{session_.desktop()};
  MainWndTopBar top_bar_;
  MainWndBottomBar bottom_bar_;
  std::unique_ptr<MainWndSearchResult> view_;
  std::vector<int> counts_;
  std::vector<std::pair<std::u16string, std::u16string>> infos_;  // size, count
};

TEST_F(SearchResults, AKeyFindsItsFilesHighlightedAndTheSameKeyOnlyResendsTheCount) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  Search(u"report");
  EXPECT_EQ(HitNames(), std::vector<std::u16string>{u"Report 2019 final version.docx"});
  EXPECT_EQ(view_->Page(), u"list_search_result");
  EXPECT_EQ(RedText(0), u"Report");
  EXPECT_EQ(Text(u"lb_search_statistics_topbar"), u"1 files found total");
  EXPECT_EQ(Text(u"lb_select_search_counts_bottombar"), u"0 files selected, total 0.00 KB");
  ASSERT_FALSE(infos_.empty());
  EXPECT_EQ(infos_.back(), std::make_pair(std::u16string(u"0.00 KB"), std::u16string(u"0")));

  // The same text in other letters: no new search, the count again.
  counts_.clear();
  const int seen = view_->AnswersSeen();
  view_->SetSearchKey(u"REPORT", false);
  host_.Settle();
  EXPECT_EQ(view_->AnswersSeen(), seen);
  EXPECT_EQ(counts_, std::vector<int>{1});
  EXPECT_EQ(view_->Highlight(), u"report");

  // No hit: the empty page and the count 0.
  Search(u"no such name anywhere");
  EXPECT_EQ(view_->Page(), u"no_search_result");
  EXPECT_EQ(counts_.back(), 0);
  EXPECT_EQ(Text(u"lb_search_statistics_topbar"), u"0 files found total");

  // Leaving the search forgets the key: the same text searches again.
  view_->ResetSearchResult();
  EXPECT_EQ(view_->Highlight(), u"");
  Search(u"report");
  EXPECT_EQ(HitNames().size(), 1u);
}

TEST_F(SearchResults, OnlyTheLatestOfTwoSearchesIsShownAndAnswersAfterGoingHomeAreDropped) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  const size_t mark = LogCapture::Mark();
  const int seen = view_->AnswersSeen();
  view_->SetSearchKey(u"readme", false);
  view_->SetSearchKey(u"notes", false);
  EXPECT_EQ(view_->Page(), u"searching_result");
  host_.SettleUntil([&] { return view_->AnswersSeen() >= seen + 2; }, "both answers");
  EXPECT_EQ(HitNames(), std::vector<std::u16string>{u"notes.txt"});
  bool dropped = false;
  for (const auto& line : LogCapture::LinesSince(mark))
    dropped = dropped || line.message.find(u"diff, give up data") != std::u16string::npos;
  EXPECT_TRUE(dropped) << "the first answer is dropped by the key test";

  GlobalStateManager::GetInstance().SetGoHome(true);
  Search(u"readme");
  GlobalStateManager::GetInstance().SetGoHome(false);
  EXPECT_TRUE(HitNames().empty());
  EXPECT_EQ(view_->Page(), u"searching_result");
}

TEST_F(SearchResults, ChecksDriveTheSelectAllLooksTheSelectInfoAndTheCheckedHits) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  Search(u"fragmented");
  ASSERT_EQ(HitNames().size(), 2u);
  EXPECT_EQ(SelectAllLook(), "plain");
  ClickRowCheck(0);
  EXPECT_EQ(SelectAllLook(), "partial");
  ClickRowCheck(1);
  EXPECT_EQ(SelectAllLook(), "selected");
  const uint64_t both = view_->DisplayedRows()[0]->size + view_->DisplayedRows()[1]->size;
  EXPECT_EQ(view_->GetCheckedSize(), both);
  EXPECT_EQ(infos_.back(), std::make_pair(FormatFileSize(both), std::u16string(u"2")));
  EXPECT_EQ(view_->GetCheckedItems().size(), 2u);
  ClickRowCheck(0);
  EXPECT_EQ(SelectAllLook(), "partial");
  ClickRowCheck(1);
  EXPECT_EQ(SelectAllLook(), "plain");
  EXPECT_EQ(infos_.back(), std::make_pair(std::u16string(u"0.00 KB"), std::u16string(u"0")));

  // Select all, then none: the label is filled in either way.
  host_.Click(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  EXPECT_EQ(SelectAllLook(), "selected");
  EXPECT_EQ(view_->CheckMap().size(), 2u);
  host_.Click(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  EXPECT_EQ(SelectAllLook(), "plain");
  EXPECT_EQ(Text(u"lb_select_search_counts_bottombar"), u"0 files selected, total 0.00 KB");
}

TEST_F(SearchResults, SortModeAndFilterChangesSearchAgainOnlyWhereTheyShould) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  GlobalStateManager& states = GlobalStateManager::GetInstance();
  Search(u"fragmented");
  ASSERT_EQ(HitNames().size(), 2u);
  const auto check_first = [&] {
    ClickRowCheck(0);
    ASSERT_EQ(view_->CheckMap().size(), 1u);
  };
  const auto settle_answers = [&](int seen) {
    host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the search run again");
  };

  // List to icons as the top bar does it: the sort reset comes first, while
  // the list shows, and searches again; the checks go.
  check_first();
  int seen = view_->AnswersSeen();
  top_bar_.GetRootControl()->FindControl(u"btn_icon_topbar")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
  settle_answers(seen);
  EXPECT_EQ(view_->Page(), u"icon_search_result");
  EXPECT_TRUE(view_->CheckMap().empty());

  // A sort click in the icons searches nothing.
  seen = view_->AnswersSeen();
  states.SetSortState(kSortLargestFirst);
  states.NotifySortStateChanged(1);
  host_.Settle();
  EXPECT_EQ(view_->AnswersSeen(), seen);

  // Icons to list: no search, the rows stay.
  ClickRowCheck(0);
  seen = view_->AnswersSeen();
  top_bar_.GetRootControl()->FindControl(u"btn_list_topbar")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
  host_.Settle();
  EXPECT_EQ(view_->AnswersSeen(), seen);
  EXPECT_EQ(view_->Page(), u"list_search_result");
  EXPECT_EQ(view_->CheckMap().size(), 1u);

  // A sort click in the list searches again, in the new order.
  for (const int sort : {kSortSmallestFirst, kSortLargestFirst}) {
    SCOPED_TRACE(sort);
    seen = view_->AnswersSeen();
    states.SetSortState(sort);
    states.NotifySortStateChanged(1);
    settle_answers(seen);
    ASSERT_EQ(HitNames().size(), 2u);
    const bool smallest_first = view_->DisplayedRows()[0]->size < view_->DisplayedRows()[1]->size;
    EXPECT_EQ(smallest_first, sort == kSortSmallestFirst);
    EXPECT_TRUE(view_->CheckMap().empty());
  }

  // A filter change searches again whatever the mode.
  states.SetScanResultDisplayMode(1);
  check_first();
  seen = view_->AnswersSeen();
  FilterManager::GetInstance().SetSizeFilter(0, 0, false);
  settle_answers(seen);
  EXPECT_TRUE(view_->CheckMap().empty());
  EXPECT_EQ(HitNames().size(), 2u);
  states.SetScanResultDisplayMode(0);
}

// A search started again for the key shown before its first answer is in
// (forced, two filter notices, two sort clicks in the list, the filter row's
// Reset with three pop-ups open): each hit shows once, and select-all hands
// each file once.
TEST_F(SearchResults, ASearchStartedAgainBeforeItsAnswerShowsEachHitOnce) {
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  GlobalStateManager& states = GlobalStateManager::GetInstance();
  FilterManager& filters = FilterManager::GetInstance();
  zuruva::IBox* bar = top_bar_.GetRootControl();
  const auto sort_click = [&](int sort) {
    states.SetSortState(sort);
    states.NotifySortStateChanged(1);
  };
  struct Case {
    const char* name;
    int searches;
    std::function<void()> start;
  } cases[] = {
      {"two forced searches", 2,
       [&] {
         view_->SetSearchKey(u"fragmented", true);
         view_->SetSearchKey(u"fragmented", true);
       }},
      {"two filter notices", 2,
       [&] {
         filters.SetSizeFilter(0, 0, false);
         filters.SetAdvancedFilter(0, false);
       }},
      {"two sort clicks in the list", 2,
       [&] {
         sort_click(kSortLargestFirst);
         sort_click(kSortSmallestFirst);
       }},
      {"the filter row's Reset", 3,
       [&] {
         ASSERT_TRUE(FilterFileTypeMenu::Show(bar->FindBox(u"file_type_filter")));
         ASSERT_TRUE(FilterSizeMenu::Show(bar->FindBox(u"file_size_filter")));
         ASSERT_TRUE(FilterAdvanceMenu::Show(bar->FindBox(u"advance_filter")));
         bar->FindControl(u"btn_filter_remove")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
       }},
  };
  Search(u"fragmented");
  const std::vector<std::u16string> hits = HitNames();
  ASSERT_EQ(hits.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int seen = view_->AnswersSeen();
    c.start();
    host_.SettleUntil([&] { return view_->AnswersSeen() >= seen + c.searches; }, "every search's answer");
    // Open pop-ups would take the clicks below.
    for (const char16_t* window_class : {kFilterTypeWindowClass, kFilterSizeWindowClass, kFilterAdvanceWindowClass}) {
      if (const vq::win::Hwnd popup = vq::win::find_window(window_class, nullptr))
        vq::win::destroy_window(popup);
    }
    host_.Settle();
    std::vector<std::u16string> names = HitNames();
    std::sort(names.begin(), names.end());
    std::vector<std::u16string> expected = hits;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(counts_.back(), 2);
    host_.Click(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
    std::set<uint32_t> files;
    for (const auto& item : view_->GetCheckedItems())
      EXPECT_TRUE(files.insert(item->key.context).second) << to_utf8(item->Name()) << " handed twice";
    EXPECT_EQ(files.size(), 2u);
    host_.Click(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  }
  states.SetSortState(kSortNone);
}

TEST_F(SearchResults, ADoubleClickPreviewsEveryHitWithTheClickedOneActive) {
  (void)vq::testing::RecoveryTestDataHome();  // the previewer stand-in
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  Search(u"fragmented");
  ASSERT_EQ(HitNames().size(), 2u);
  const size_t before = vq::testing::GlanceRuns().size();
  host_.Click(ListRow(1), true);
  const std::string run = vq::testing::NextGlanceRun(before);
  EXPECT_NE(run.find("--behavior=preview"), std::string::npos) << run;
  EXPECT_NE(run.find("activeIndex\\\":1"), std::string::npos) << run;
  for (const std::u16string& name : HitNames())
    EXPECT_NE(run.find(to_utf8(name)), std::string::npos) << run;
}

TEST_F(SearchResults, CyrillicAndChineseKeysFindAndHighlightAlike) {
  ScannedImage scan("exfat/basic");
  ASSERT_TRUE(scan.ok());
  Show();
  struct Case {
    const char16_t* key;
    const char16_t* red;
  };
  for (const Case& c : {Case{u"年度", u"年度"}, Case{u"ОТЧЁТ", u"Отчёт"}, Case{u"отчёт 年", u"Отчёт 年"}}) {
    SCOPED_TRACE(to_utf8(c.key));
    Search(c.key);
    EXPECT_EQ(HitNames(), std::vector<std::u16string>{u"Отчёт 年度.doc"});
    EXPECT_EQ(RedText(0), c.red);
  }
}

TEST_F(SearchResults, RecoveringTwoCheckedHitsFlatWritesBothAndTheHitsKeepTheirNames) {
  (void)vq::testing::RecoveryTestDataHome();
  ScannedImage scan("fat/fat32");
  ASSERT_TRUE(scan.ok());
  Show();
  Search(u"fragmented");
  ASSERT_EQ(HitNames().size(), 2u);
  host_.Click(view_->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  const UIItemList checked = view_->GetCheckedItems();
  ASSERT_EQ(checked.size(), 2u);
  const std::vector<std::u16string> names = HitNames();

  vq::platform::ScopedTempFolder out;
  const std::u16string destination = vq::text::from_utf8(out.path()) + u"/Zel Recovery20260303140509/";
  GlobalStateManager::GetInstance().SetRecvPathType(kRecvFlat);
  vq::testing::RunModalWithDeadline([&] { ShowRecvProgressTips(host_.hwnd(), destination, checked); },
                                    "the recovery run to end");
  GlobalStateManager::GetInstance().SetRecvPathType(0);
  std::map<std::string, std::string> sums;
  for (const auto& entry : kr::testing::fixture_manifest("fat/fat32"))
    sums[entry.path.substr(entry.path.rfind('\\') + 1)] = entry.sha256;
  for (const std::u16string& name : names) {
    SCOPED_TRACE(to_utf8(name));
    const std::string written = to_utf8(destination + name);
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(kr::testing::file_sha256(written), sums.at(to_utf8(name)));
  }
  EXPECT_EQ(HitNames(), names);
}

}  // namespace
