// The whole task through the real main window, as a user does it: a click
// on a drive tile, the scan to its end, the by-type list showing the
// pictures found, two of them checked, the recover button, the destination
// picker and the progress window, and the files compared byte for byte
// with what the fixture image holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/testing/fixtures.h"
#include "mainapp/foundation/ui_texts.h"
#include "mainapp/results/search_view.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/left_bar.h"
#include "mainapp/windows/recovery_items.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_support.h"
#include "mainapp/windows/scan_page_test_support.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "mainapp/windows/tree_views.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "zuruva/core/lang_table.h"

namespace {

namespace fs = std::filesystem;
using namespace vq::win;

class ScanToRecovery : public vq::testing::ScanPageFixture {
 protected:
  void SetUp() override {
    (void)vq::testing::RecoveryTestDataHome();
    ScanPageFixture::SetUp();
    // The program names categories in the language of its windows.
    SetUiTextLookup(&zuruva::GetLangText);
    // The program's loop runs queue 0 whenever it goes idle, also inside
    // the picker's and the progress window's loops.
    ui_hook_ = add_idle_hook([] {
      ThreadPool::RunUiTasks(50);
      return false;
    });
  }
  void TearDown() override {
    remove_idle_hook(ui_hook_);
    if (picker_hook_ != 0)
      remove_idle_hook(picker_hook_);
    SetRecvFolderPlacesForTesting(nullptr);
    GlobalStateManager::GetInstance().SetRecvPathType(0);
    SetUiTextLookup(nullptr);
    ScanPageFixture::TearDown();
  }

  // The disk model's document: one local disk holding volume C.
  void SendVolumeC() {
    SendDisks(R"({"disks":[{"id":"{D0}","busType":11,"deviceType":7,"name":"","extents":[)"
              R"({"type":2,"offset":1048576,"size":33554432,"volumeId":"{00000000-0000-0000-0000-000000000001}"}]}],)"
              R"("volumes":[{"id":"{00000000-0000-0000-0000-000000000001}",)"
              R"("guid":"\\\\?\\Volume{00000000-0000-0000-0000-000000000001}\\",)"
              R"("fsVolumeId":"{00000000-0000-0000-0000-000000000001}","fsLabel":"FIXTURE","driveLetter":"C",)"
              R"("flags":0,"size":33554432,"fsAvailableAllocationUnits":2048,"fsAllocationUnitSize":4096}]})");
  }
  // The drive tile of a letter on the deleted-files page.
  zuruva::IControl* DriveTile(const std::u16string& letter) {
    MainWndLocalRecovery* page = Window()->FunctionTab()->LocalPage(u"delete_recovery_item");
    if (page == nullptr)
      return nullptr;
    for (const auto& item : page->Items()) {
      if (item->Info().GetDriveLetter() == letter)
        return item->GetRoot()->FindControl(u"recovery_item");
    }
    return nullptr;
  }
  // The picker's one place is `folder`: it is selected, then OK pressed.
  void AnswerPicker(const std::string& folder) {
    SetRecvFolderPlacesForTesting([folder] { return std::vector<RecvFolderPlace>{{u"T:Out", folder}}; });
    picker_hook_ = add_idle_hook([this] {
      const Hwnd picker = find_window(kSelectRecoveryFolderWindowClass, nullptr);
      static constexpr const char16_t* kButtons[] = {u"folder_tree", u"btn_ok"};
      if (!picker || pressed_ >= std::size(kButtons))
        return false;
      if (auto* tree = dynamic_cast<zuruva::IListBox*>(vq::testing::FindWindowControl(picker, u"folder_tree"));
          pressed_ == 0 && tree != nullptr) {
        pressed_ += tree->SelectItem(1, false, true, true) ? 1 : 0;
        post_message(picker, WM_NULL, 0, 0);
        return false;
      }
      zuruva::IControl* button = vq::testing::FindWindowControl(picker, kButtons[pressed_]);
      if (button != nullptr && button->IsEnabled()) {
        ++pressed_;
        button->SendNotify(zuruva::EVENT_CLICK, 0, 0);
        post_message(picker, WM_NULL, 0, 0);
      }
      return false;
    });
  }
  // The regular files under `folder`, by name, with their SHA-256.
  static std::map<std::string, std::string> Written(const std::string& folder) {
    std::map<std::string, std::string> sums;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file())
        sums[entry.path().filename().string()] = kr::testing::file_sha256(entry.path().string());
    }
    return sums;
  }

  uint64_t ui_hook_ = 0;
  uint64_t picker_hook_ = 0;
  size_t pressed_ = 0;
  vq::platform::ScopedTempFolder out_;
};

TEST_F(ScanToRecovery, ATileScanListsThePicturesAndRecoversTheCheckedOnesByteForByte) {
  Map("C=" + Image("fat/fat32"));
  SendVolumeC();
  answers_->Queue(u"ok");  // the end of the quick pass
  ClickControl(DriveTile(u"C"));
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_EQ(Page(u"content"), 1) << "the scan page shows";
  EXPECT_EQ(State(), ScanState_ScanFinish);

  // The result page opens the pictures: one row for the extension, which
  // opens to its files.
  ASSERT_TRUE(WaitForRow(u"jpg"));
  EXPECT_EQ(Text(u"lb_types_topbar"), u"Image");
  ClickControl(TypeRows().at(u"jpg"), 2);
  const std::u16string deleted = u"Deleted contiguous photo.jpg", kept = u"Grüße aus 日本 – Sommer.jpg";
  ASSERT_TRUE(WaitForRow(deleted));
  ASSERT_TRUE(WaitForRow(kept));
  EXPECT_EQ(TypeRows().size(), 2u);
  EXPECT_EQ(Text(u"lb_types_topbar"), u"Image > .JPG");
  EXPECT_TRUE(Enabled(u"btn_type_goback_topbar"));

  for (const std::u16string& name : {deleted, kept})
    ClickControl(TypeRows().at(name)->FindCheckBox(u"ck_list_item"));
  EXPECT_NE(Text(u"lb_select_type_counts_bottombar").find(u"2"), std::u16string::npos)
      << vq::text::to_utf8(Text(u"lb_select_type_counts_bottombar"));

  GlobalStateManager::GetInstance().SetRecvPathType(kRecvFlat);
  AnswerPicker(out_.path());
  vq::testing::RunModalWithDeadline(
      [&] {
        Click(u"btn_recovery_bottombar");
        PumpUntil(
            [&] {
              return pressed_ == 2 && !find_window(kRecoveryProgressWindowClass, nullptr) &&
                     Written(out_.path()).size() == 2;
            },
            "the two files recovered and the progress window closed");
      },
      "the recovery through the picker and the progress window");

  std::map<std::string, std::string> expected;
  for (const auto& entry : kr::testing::fixture_manifest("fat/fat32")) {
    const std::string name = entry.path.substr(entry.path.rfind('\\') + 1);  // npos + 1 is 0
    if (name == vq::text::to_utf8(deleted) || name == vq::text::to_utf8(kept))
      expected[name] = entry.sha256;
  }
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(Written(out_.path()), expected);
  for (const auto& entry : fs::directory_iterator(out_.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("Zel Recovery20", 0), 0u) << entry.path();
}

// By place: the "File Location" tab, Straddle checked in the folder tree,
// the bottom bar's count and size; going home empties both trees.
TEST_F(ScanToRecovery, OnTheLocationTabStraddleSelectsItsTwelveFilesAndGoingHomeEmptiesTheTrees) {
  Map("C=" + Image("fat/fat32"));
  SendVolumeC();
  answers_->Queue(u"ok");  // the end of the quick pass
  ClickControl(DriveTile(u"C"));
  ASSERT_TRUE(WaitForBoxes(1));
  ASSERT_NE(CurrentScanPage(), nullptr);
  MainWndLeftBar* bar = CurrentScanPage()->left_bar.get();
  ASSERT_NE(bar, nullptr) << "the main window builds the left bar";
  VirtualPathTreeView& tree = *bar->PathTree();
  ASSERT_TRUE(PumpUntil([&] { return tree.Tree(DataThreadManager::GetInstance().GetFirstOpenCtx()) != nullptr; },
                        "the folder tree's volume"));
  EXPECT_FALSE(Enabled(u"btn_file_type_leftbar")) << "the category tree shows first";

  Click(u"btn_file_path_leftbar");
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanResultShowType(), 1);
  EXPECT_FALSE(Enabled(u"btn_file_path_leftbar"));
  EXPECT_TRUE(Enabled(u"btn_file_type_leftbar"));
  const auto row_named = [&](const std::u16string& name) {
    for (size_t i = 0; i < tree.VisibleRows().size(); ++i) {
      if (tree.VisibleRows()[i]->name == name)
        return static_cast<int>(i);
    }
    return -1;
  };
  tree.ToggleExpand(row_named(FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupExisting)));
  const int straddle = row_named(u"Straddle");
  ASSERT_GE(straddle, 0);
  zuruva::IBox* row = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (int i = 0; i < tree.List()->GetCount() && row == nullptr; ++i) {
          auto* item = dynamic_cast<zuruva::IBox*>(tree.List()->GetItemAt(i));
          if (item != nullptr && item->GetDataId() != nullptr &&
              vq::text::to_utf8(item->GetDataId()) == std::to_string(straddle))
            row = item;
        }
        return row != nullptr;
      },
      "Straddle's row"));
  ClickControl(row->FindCheckBox(u"ck_select_all_child_leftbar"));
  ASSERT_TRUE(PumpUntil([&] { return Text(u"lb_select_path_counts_bottombar") == u"12 files selected, total 1.46 KB"; },
                        "the bottom bar's selection"))
      << vq::text::to_utf8(Text(u"lb_select_path_counts_bottombar"));

  GlobalStateManager::GetInstance().SetScanState(ScanState_No);
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanResultShowType(), 0);
  EXPECT_FALSE(Enabled(u"btn_file_type_leftbar"));
  EXPECT_TRUE(Enabled(u"btn_file_path_leftbar"));
  EXPECT_TRUE(tree.VisibleRows().empty());
  EXPECT_TRUE(bar->TypeTree()->VisibleRows().empty());
}

}  // namespace

namespace {

// A search of the scan: its hits in the search view, checked with the
// select-all box, counted in both bars and recovered.
TEST_F(ScanToRecovery, ASearchsCheckedHitsAreWhatTheRecoverButtonRecovers) {
  Map("C=" + Image("fat/fat32"));
  SendVolumeC();
  answers_->Queue(u"ok");
  ClickControl(DriveTile(u"C"));
  ASSERT_TRUE(WaitForBoxes(1));

  auto* edit = dynamic_cast<zuruva::IRichEdit*>(Control(u"edit_search_input_topbar"));
  ASSERT_NE(edit, nullptr);
  edit->SetText(u"FRAGMENTED");
  edit->SendNotify(zuruva::EVENT_RETURN, 0, 0);
  MainWndSearchResult* search = Window()->SearchView();
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return search->DisplayedRows().size() == 2; }, "the two hits"));
  EXPECT_EQ(Text(u"lb_search_statistics_topbar"), u"2 files found total");
  EXPECT_EQ(Text(u"lb_select_search_counts_bottombar"), u"0 files selected, total 0.00 KB");
  ClickControl(search->ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  EXPECT_EQ(search->GetCheckedItems().size(), 2u);
  EXPECT_EQ(Text(u"lb_select_search_counts_bottombar").rfind(u"2 files selected", 0), 0u)
      << vq::text::to_utf8(Text(u"lb_select_search_counts_bottombar"));

  GlobalStateManager::GetInstance().SetRecvPathType(kRecvFlat);
  AnswerPicker(out_.path());
  vq::testing::RunModalWithDeadline(
      [&] {
        Click(u"btn_recovery_bottombar");
        PumpUntil(
            [&] {
              return pressed_ == 2 && !find_window(kRecoveryProgressWindowClass, nullptr) &&
                     Written(out_.path()).size() == 2;
            },
            "the two hits recovered and the progress window closed");
      },
      "the recovery of the hits");
  std::map<std::string, std::string> expected;
  for (const auto& entry : kr::testing::fixture_manifest("fat/fat32")) {
    const std::string name = entry.path.substr(entry.path.rfind('\\') + 1);
    if (name.find("fragmented") != std::string::npos)
      expected[name] = entry.sha256;
  }
  EXPECT_EQ(Written(out_.path()), expected);
  // The hits keep their own names.
  for (const auto& hit : search->DisplayedRows())
    EXPECT_NE(hit->Name().find(u"fragmented"), std::u16string::npos);

  // Leaving the search empties the view; the same text searches again.
  Click(u"btn_return_to_scan_topbar");
  EXPECT_TRUE(search->DisplayedRows().empty());
  EXPECT_EQ(search->Highlight(), u"");
}

}  // namespace
