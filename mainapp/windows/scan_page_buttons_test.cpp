// The scan page's buttons clicked as a user clicks them: the top bar's back
// buttons and the search edit's cancel button, and the result page's guide
// (recover the checked files, scan the whole partition of a folder).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/log_capture_test_support.h"
#include "mainapp/foundation/ui_texts.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_test_support.h"
#include "mainapp/windows/scan_top_bar.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/lang_table.h"

namespace {

using ScanPageButtons = vq::testing::ScanPageFixture;

std::shared_ptr<UIItemInfo> Level(const char16_t* name, uint32_t group, uintptr_t context) {
  auto item = std::make_shared<UIItemInfo>();
  item->SetName(name);
  item->key = ScanItemComKey{7, group, context};
  return item;
}

// Back from a folder opens its parent with the group the open folder has;
// back to the root keeps the root's own key. Back from an extension opens
// its category.
TEST_F(ScanPageButtons, TheTopBarsBackButtonsOpenTheLevelAbove) {
  SetUiTextLookup(&zuruva::GetLangText);  // the categories' names
  BuildPage();
  MainWndTopBar& bar = *Window()->GetScanPage()->top_bar;
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  hub.SetScanResultShowType(1);
  hub.SetContextFolder(7, 5, 0xC);
  (void)FilesCount();  // the breadcrumb's own query has come back by now
  bar.SetPathLevels({Level(u"A", 0, 0xA), Level(u"B", 2, 0xB), Level(u"C", 2, 0xC)});
  ASSERT_TRUE(Enabled(u"btn_path_goback_topbar"));
  Click(u"btn_path_goback_topbar");
  EXPECT_EQ(hub.GetContextInfo().folder, (ScanItemComKey{7, 5, 0xB}));
  (void)FilesCount();
  bar.SetPathLevels({Level(u"A", 0, 0xA), Level(u"B", 2, 0xB)});
  Click(u"btn_path_goback_topbar");
  EXPECT_EQ(hub.GetContextInfo().folder, (ScanItemComKey{7, 0, 0xA}));

  hub.SetScanResultShowType(0);
  hub.SetContextType(FileCategoryTable::GetInstance().RegisterExtension(u".JPG"));
  EXPECT_EQ(Text(u"lb_types_topbar"), u"Image > .JPG");
  ASSERT_TRUE(Enabled(u"btn_type_goback_topbar"));
  Click(u"btn_type_goback_topbar");
  EXPECT_EQ(hub.GetContextInfo().category, uint32_t{kCategoryIdPicture});
  EXPECT_EQ(Text(u"lb_types_topbar"), u"Image");
  EXPECT_FALSE(Enabled(u"btn_type_goback_topbar"));
  SetUiTextLookup(nullptr);
}

// The search edit's cancel button shows while there is text; it empties
// the edit, keeps the focus there and leaves the search results.
TEST_F(ScanPageButtons, TheSearchEditsCancelButtonEmptiesItAndLeavesTheSearch) {
  BuildPage();
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  hub.SetScanResultShowType(1);
  EXPECT_FALSE(Visible(u"btn_cancel_edit"));
  Click(u"edit_search_input_topbar");
  session_.desktop().type_text(u"photo");
  session_.desktop().pump_until_idle();
  EXPECT_TRUE(Visible(u"btn_cancel_edit"));
  auto* edit = dynamic_cast<zuruva::IRichEdit*>(Control(u"edit_search_input_topbar"));
  ASSERT_NE(edit, nullptr);
  edit->SendNotify(zuruva::EVENT_RETURN, 0, 0);
  ASSERT_EQ(hub.GetScanResultShowType(), 2);
  Click(u"btn_cancel_edit");
  EXPECT_EQ(edit->GetText(), std::u16string());
  EXPECT_TRUE(dynamic_cast<zuruva::ControlBase*>(edit)->IsFocused());
  EXPECT_FALSE(Visible(u"btn_cancel_edit"));
  EXPECT_EQ(hub.GetScanResultShowType(), 1) << "back where the search was started";
}

// The guide's "Recovery" asks the main window to recover the checked
// files: with none checked it says so; with one it opens the destination
// picker.
TEST_F(ScanPageButtons, TheGuidesRecoveryButtonRecoversTheCheckedFiles) {
  Map("C=" + Image("fat/fat32"));
  answers_->Queue(u"ok");
  StartScan(1, u"C:\\");
  ASSERT_TRUE(WaitForBoxes(1));
  ASSERT_TRUE(Visible(u"btn_recovery"));
  answers_->Queue(u"ok");
  Click(u"btn_recovery");
  ASSERT_EQ(answers_->seen().size(), 2u);
  EXPECT_EQ(answers_->seen()[1].text, u"Check files to recover.");

  ASSERT_TRUE(WaitForRow(u"jpg"));
  ClickControl(TypeRows().at(u"jpg")->FindCheckBox(u"ck_list_item"));
  bool picker = false;
  const uint64_t hook = vq::win::add_idle_hook([&picker] {
    if (const vq::win::Hwnd window = vq::win::find_window(kSelectRecoveryFolderWindowClass, nullptr)) {
      picker = true;
      vq::win::post_message(window, WM_CANCEL_RECV_FOLDER, 0, 0);
    }
    return false;
  });
  Click(u"btn_recovery");
  EXPECT_TRUE(PumpUntil([&picker] { return picker; }, "the destination picker"));
  vq::win::remove_idle_hook(hook);
  EXPECT_EQ(answers_->seen().size(), 2u) << "no box this time";
}

// "Current Partition Scan" after a folder scan: answered other than OK it
// does nothing; confirmed, the results go and the folder's whole volume is
// scanned, with the deep-scan offer.
TEST_F(ScanPageButtons, CurrentPartitionScanRescansTheFoldersWholeVolume) {
  Map("C=" + Image("fat/fat32"));
  answers_->Queue(u"ok");
  StartScan(2, u"C:\\Photos\\");
  ASSERT_TRUE(WaitForBoxes(1));
  ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the folder scan to end"));
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  ASSERT_EQ(hub.GetScanKind(), 2);
  ASSERT_TRUE(Visible(u"btn_volume_scan"));
  const uint64_t folder_files = FilesCount();
  for (const char16_t* answer : {u"cancel", u"close"}) {
    SCOPED_TRACE(vq::text::to_utf8(answer));
    answers_->Queue(answer);
    Click(u"btn_volume_scan");
    EXPECT_EQ(hub.GetScanKind(), 2);
    EXPECT_EQ(State(), ScanState_Finish);
    EXPECT_TRUE(Visible(u"btn_volume_scan"));
  }
  const size_t boxes = answers_->seen().size();
  const size_t mark = vq::testing::LogCapture::Mark();
  answers_->Queue(u"ok");  // the confirmation
  answers_->Queue(u"ok");  // the volume scan's end
  Click(u"btn_volume_scan");
  ASSERT_TRUE(WaitForBoxes(boxes + 2));
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"MainWnd::OnScanDataClear", u"restart volume scan with C:\\"));
  EXPECT_EQ(hub.GetScanKind(), 1);
  EXPECT_GT(FilesCount(), folder_files);
  EXPECT_TRUE(Visible(u"btn_deep_scan"));
  EXPECT_FALSE(Visible(u"btn_volume_scan"));
}

}  // namespace
