// The scan page as the user drives it: scan start from the window's
// messages, the top and bottom bars, the result page and its deep-scan
// guide, scan end and going home. The real engine scans the fixture images
// through the device map; the queues run on their threads and every wait
// has a deadline.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/log_capture_test_support.h"
#include "common/text_utils.h"
#include "engine/testing/fixtures.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/recovery_items.h"
#include "mainapp/windows/scan_bottom_bar.h"
#include "mainapp/windows/scan_folder.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_test_support.h"
#include "mainapp/windows/scan_result_page.h"
#include "mainapp/windows/scan_top_bar.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"

namespace {

using namespace std::chrono_literals;
using vq::testing::BoxAnswerer;
using ScanPageTest = vq::testing::ScanPageFixture;

// A volume scan of C: to the end of its quick pass: the bar counts what
// the finish box counts, the guide offers the deep scan; the deep scan then
// runs to its end with the guide hidden.
TEST_F(ScanPageTest, ScanLifecycleAVolumeScanOffersTheDeepScanAndRunsIt) {
  Map("C=" + Image("fat/fat32"));
  answers_->Queue(u"ok");
  StartScan(1, u"C:\\");
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_EQ(Page(u"content"), 1) << "the scan page shows";
  EXPECT_EQ(State(), ScanState_ScanFinish);
  const uint64_t count = FilesCount();
  ASSERT_GT(count, 0u);
  const std::u16string n = vq::text::from_utf8(std::to_string(count));
  EXPECT_NE(answers_->seen()[0].text.find(u"Scan completed! " + n + u" files found."), std::u16string::npos)
      << vq::text::to_utf8(answers_->seen()[0].text);
  EXPECT_EQ(Text(u"lb_scan_state_bottombar"), u"Scan completed, files found:");
  EXPECT_EQ(Text(u"lb_scan_counts_bottombar"), n);
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  EXPECT_EQ(Text(u"lb_scan_size_bottombar"), u"\uFF08" + FormatFileSize(FilesSize()) + u"\uFF09");
  VQ_CONTAINER_WARNINGS_ON
  EXPECT_TRUE(Visible(u"scan_deep_guide"));
  EXPECT_TRUE(Visible(u"btn_deep_scan"));
  EXPECT_FALSE(Visible(u"btn_volume_scan"));
  EXPECT_FALSE(Enabled(u"btn_stop_bottombar"));

  answers_->Queue(u"ok");  // the deep-scan confirmation
  Click(u"btn_deep_scan");
  EXPECT_FALSE(Visible(u"scan_deep_guide"));
  EXPECT_TRUE(KrLogicManager::GetInstance().IsDeepScan());
  answers_->Queue(u"ok");  // the finish box after the deep scan
  ASSERT_TRUE(WaitForState(ScanState_Finish));
  EXPECT_EQ(Text(u"lb_scan_state_bottombar"), u"Scan completed, files found:");
  EXPECT_FALSE(Visible(u"scan_deep_guide"));
  EXPECT_TRUE(WaitForBoxes(3));
}

// Stands between the engine and the relay: the first progress event of the
// deep scan, once armed, cuts the image to half its size on the SCAN thread,
// before the next read.
class CuttingRelay final : public ScanEventRelay {
 public:
  explicit CuttingRelay(std::string image) : image_(std::move(image)) {}
  void ScanProgressChanged(int event, float value) override {
    if (event == scan_progress && armed.exchange(false))
      std::filesystem::resize_file(image_, std::filesystem::file_size(image_) / 2);
    ScanProgressRelay::GetInstance().ScanProgressChanged(event, value);
  }
  std::atomic<bool> armed{false};

 private:
  std::string image_;
};

// A medium that ends early under the deep scan: the end-of-scan box counts
// the sectors that could not be read; the quick pass before read them all.
TEST_F(ScanPageTest, TheBoxAtTheEndCountsTheSectorsThatCouldNotBeRead) {
  const std::string image = temp_.path() + "/fat32.img";
  std::filesystem::copy_file(Image("fat/fat32"), image);
  Map("C=" + image);
  CuttingRelay relay(image);
  KrLogicManager::GetInstance().SetScanEventRelay(&relay);
  answers_->Queue(u"ok");
  StartScan(1, u"C:\\");
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_EQ(answers_->seen()[0].text.find(u"could not be read"), std::u16string::npos) << "all read";
  relay.armed = true;
  answers_->Queue(u"ok");  // the deep-scan confirmation
  Click(u"btn_deep_scan");
  answers_->Queue(u"ok");
  ASSERT_TRUE(WaitForState(ScanState_Finish));
  ASSERT_TRUE(WaitForBoxes(3));
  const uint64_t sectors = KrLogicManager::GetInstance().UnreadableSectors();
  EXPECT_GT(sectors, 0u);
  const std::u16string& box = answers_->seen()[2].text;
  EXPECT_NE(box.find(u"Scan completed! "), std::u16string::npos) << vq::text::to_utf8(box);
  EXPECT_NE(box.find(vq::text::from_utf8(std::to_string(sectors)) + u" sectors could not be read."),
            std::u16string::npos)
      << vq::text::to_utf8(box);
  KrLogicManager::GetInstance().SetScanEventRelay(&ScanProgressRelay::GetInstance());
}

// At the window's smallest size the guide after the quick pass takes a row
// under the result views: it covers no row of the list and no line of the
// detail panel.
TEST_F(ScanPageTest, AtTheSmallestSizeTheGuideLeavesTheResultViewsUncovered) {
  Map("C=" + Image("fat/fat32"));
  answers_->Queue(u"ok");
  StartScan(1, u"C:\\");
  ASSERT_TRUE(WaitForBoxes(1));
  ASSERT_TRUE(move_window(main_, 40, 40, 970, 540, true));
  session_.desktop().pump_until_idle();
  ASSERT_TRUE(Visible(u"scan_deep_guide"));
  zuruva::IControl* guide = Control(u"scan_deep_guide");
  zuruva::Rect guide_rect, views;
  guide->GetPos(&guide_rect, false);
  Control(u"scan_result_tab")->GetPos(&views, false);
  EXPECT_GE(guide_rect.top, views.bottom) << "the guide lies over the views";
  EXPECT_GT(views.height(), 200) << "the views keep their room";
}

// Going home while the engine waits for the deep-scan answer: "Continue"
// changes nothing; "Home" ends the scan without a box and frees the queues.
TEST_F(ScanPageTest, ScanLifecycleGoingHomeWhileTheEngineWaitsEndsTheScan) {
  Map("C=" + Image("fat/fat32"));
  VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"modeDeletedFile_scanDisk");
  VaultiqMainApp::GetInstance().SetFlag(1);
  answers_->Queue(u"ok");
  StartScan(1, u"C:\\");
  ASSERT_TRUE(WaitForBoxes(1));
  answers_->Queue(u"ok");  // "Continue"
  Window()->RunCommand(CMD_GO_HOME);
  EXPECT_EQ(Page(u"content"), 1);
  EXPECT_EQ(State(), ScanState_ScanFinish);
  EXPECT_FALSE(Window()->AcceptsScanStart()) << "the driver still waits";

  answers_->Queue(u"cancel");  // "Home"
  Window()->RunCommand(CMD_GO_HOME);
  EXPECT_EQ(Page(u"content"), 0);
  EXPECT_EQ(State(), ScanState_No);
  ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the driver to return"));
  EXPECT_EQ(answers_->seen().size(), 3u) << "no box after going home";
  EXPECT_EQ(VaultiqMainApp::GetInstance().GetUsageEventPrefix(), u"modeDeletedFile");
  EXPECT_EQ(VaultiqMainApp::GetInstance().GetFlag(), 0);
  EXPECT_FALSE(KrLogicManager::GetInstance().IsDeepScan());
}

// Two starts in a row run one scan; the page is built by the first start
// only and a later scan reuses it.
TEST_F(ScanPageTest, ScanStartASecondStartWhileOneRunsIsIgnored) {
  Map("C=" + Image("fat/fat32"));
  answers_->Queue(u"ok");
  StartScan(1, u"C:\\");
  ScanPage* page = Window()->GetScanPage();
  ASSERT_NE(page, nullptr);
  const MainWndTopBar* top = page->top_bar.get();
  ASSERT_NE(top, nullptr);
  ASSERT_NE(page->bottom_bar, nullptr);
  ASSERT_NE(page->result, nullptr);
  StartScan(2, u"C:\\");
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 1) << "the second start was taken";
  ASSERT_TRUE(WaitForBoxes(1));
  KrLogicManager::GetInstance().SignalDeepScanDecision();
  ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the driver to return"));
  EXPECT_EQ(answers_->seen().size(), 1u) << "one scan, one box";
  EXPECT_EQ(Window()->GetScanPage()->top_bar.get(), top) << "built once";
  EXPECT_TRUE(TopBarLink().registered && BottomBarLink().registered && ScanResultLink().registered);
}

// Region texts: all four members start a kind-3 scan; a text missing one,
// or no JSON, starts nothing. A region whose disk does not open ends in the
// disk box and the way home.
TEST_F(ScanPageTest, ScanStartRegionTextsNeedTheirMembers) {
  struct Case {
    const char* name;
    const char16_t* text;
    bool starts;
  } cases[] = {
      {"complete, offsets as strings", u"{\"disk\":9,\"name\":\"x\",\"offset\":\"0\",\"end_offset\":\"1048576\"}",
       true},
      {"disk as a string", u"{\"disk\":\"9\",\"name\":\"x\",\"offset\":\"512\",\"end_offset\":\"4096\"}", true},
      {"no end_offset", u"{\"disk\":9,\"name\":\"x\",\"offset\":\"0\"}", false},
      {"no disk", u"{\"name\":\"x\",\"offset\":\"0\",\"end_offset\":\"1\"}", false},
      {"not JSON", u"disk 9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalStateManager::GetInstance().SetScanKind(1);
    const size_t boxes = answers_->seen().size();
    answers_->Queue(u"ok");
    StartScan(3, c.text);
    EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), c.starts ? 3 : 1);
    if (!c.starts)
      continue;
    ASSERT_TRUE(WaitForBoxes(boxes + 1));
    EXPECT_EQ(answers_->seen().back().text, u"Disk info changed, cannot scan. Check disk and try again.");
    ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the failure to be handled"));
    EXPECT_EQ(Page(u"content"), 0);
  }
}

// Folders: a link is scanned at its target; a folder on a file system the
// engine does not read is refused before the queue with a box naming it.
TEST_F(ScanPageTest, ScanStartFoldersResolveLinksAndRefuseForeignFileSystems) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(temp_.path()) / "D";
  fs::create_directories(root / "Docs");
  fs::create_symlink(root / "Docs", fs::path(temp_.path()) / "link");
  std::string asked;
  SetFolderPlaceLookupForTesting([&](const std::string& real) {
    asked = real;
    if (real.rfind(root.string(), 0) == 0)
      return FolderScanPlace{u"D:" + vq::text::from_utf8(real.substr(root.string().size())), "vfat"};
    return FolderScanPlace{u"", "ext4"};
  });
  Map("D=" + Image("fat/fat32"));
  const std::u16string link = vq::text::from_utf8((fs::path(temp_.path()) / "link").string() + "/");
  answers_->Queue(u"ok");
  StartScan(2, link);
  EXPECT_EQ(asked, (root / "Docs").string());
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 2);
  ASSERT_TRUE(WaitForBoxes(1)) << "the folder scan's end";
  ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the folder scan to end"));

  const size_t boxes = answers_->seen().size();
  answers_->Queue(u"ok");
  GlobalStateManager::GetInstance().SetScanKind(1);
  StartScan(2, vq::text::from_utf8(temp_.path() + "/"));
  ASSERT_EQ(answers_->seen().size(), boxes + 1);
  EXPECT_NE(answers_->seen().back().text.find(u"ext4"), std::u16string::npos);
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 1) << "nothing was queued";
  EXPECT_EQ(Page(u"content"), 0);
}

// A folder that is gone by the time the driver looks ends in its own box
// and the way home.
TEST_F(ScanPageTest, ScanStartAMissingFolderSaysSo) {
  Map("D=" + Image("fat/fat32"));
  answers_->Queue(u"ok");
  StartScan(2, u"D:\\NoSuchFolder\\");
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_EQ(answers_->seen()[0].text, u"The folder no longer exists. Check the path and try again.");
  ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the failure to be handled"));
  EXPECT_EQ(Page(u"content"), 0);
}

// The bottom bar's table: status picture, buttons, state text and hint.
TEST_F(ScanPageTest, BottomBarFollowsTheScanState) {
  BuildPage();
  struct Case {
    int state;
    int kind;
    int status_page;
    bool pause_shown, continue_shown, stop_on, pause_on, continue_on;
    const char16_t* text;
    int tips_page;  // -1 hidden
  } cases[] = {
      {ScanState_Scanning, 1, 0, true, false, true, true, false, u"Scanning, files found:", 0},
      {ScanState_Pause, 1, 4, false, true, true, false, true, u"Scan paused, files found:", 2},
      {ScanState_DeepScanning, 1, 1, true, false, true, true, false, u"Scanning, files found:", 0},
      {ScanState_DeepScanning, 3, 0, true, false, true, true, false, u"Scanning, files found:", 0},
      {ScanState_ScanFinish, 1, 2, true, false, false, false, false, u"Scan completed, files found:", -1},
      {ScanState_Stop, 1, 3, true, false, false, false, false, u"Scan stopped, files found:", 1},
  };
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(ScanStateName(c.state)) + " kind " + std::to_string(c.kind));
    hub.SetScanKind(c.kind);
    hub.SetScanState(ScanState_Scanning == c.state ? ScanState_Pause : ScanState_Scanning);
    hub.SetScanState(c.state);
    EXPECT_EQ(Page(u"scan_status_bottombar"), c.status_page);
    EXPECT_EQ(Visible(u"btn_pause_bottombar"), c.pause_shown);
    EXPECT_EQ(Visible(u"btn_continue_bottombar"), c.continue_shown);
    EXPECT_TRUE(Visible(u"btn_stop_bottombar"));
    EXPECT_EQ(Enabled(u"btn_stop_bottombar"), c.stop_on);
    EXPECT_EQ(Enabled(u"btn_pause_bottombar"), c.pause_on);
    EXPECT_EQ(Enabled(u"btn_continue_bottombar"), c.continue_on);
    EXPECT_EQ(Text(u"lb_scan_state_bottombar"), c.text);
    EXPECT_EQ(Visible(u"scan_tips_bottombar"), c.tips_page >= 0);
    if (c.tips_page >= 0) {
      EXPECT_EQ(Page(u"scan_tips_bottombar"), c.tips_page);
    }
  }
  Window()->GetScanPage()->bottom_bar->SetProgressPercent(37);
  EXPECT_EQ(Text(u"lb_deep_progress_bottombar"), u"37%");
  hub.SetScanState(ScanState_No);
  EXPECT_EQ(Text(u"lb_deep_progress_bottombar"), u"0%");
  Window()->GetScanPage()->bottom_bar->UpdateScanCounts(12, 4096);
  EXPECT_EQ(Text(u"lb_scan_counts_bottombar"), u"0") << "late totals while no scan is shown";
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  EXPECT_EQ(Text(u"lb_scan_size_bottombar"), u"\uFF08" + FormatFileSize(0) + u"\uFF09");
  VQ_CONTAINER_WARNINGS_ON
}

// Pause then continue returns to the state paused; only "Stop Scan" stops.
TEST_F(ScanPageTest, BottomBarPausesContinuesAndStopsOnlyWhenConfirmed) {
  BuildPage();
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "deep" : "quick");
    bridge.SetDeepScan(deep);
    hub.SetScanState(deep ? ScanState_DeepScanning : ScanState_Scanning);
    Click(u"btn_pause_bottombar");
    EXPECT_EQ(State(), ScanState_Pause);
    Click(u"btn_continue_bottombar");
    EXPECT_EQ(State(), deep ? ScanState_DeepScanning : ScanState_Scanning);
  }
  bridge.ResetScanFlags();
  for (const char16_t* answer : {u"ok", u"close"}) {
    answers_->Queue(answer);
    Click(u"btn_stop_bottombar");
    EXPECT_FALSE(bridge.IsStopRequested()) << vq::text::to_utf8(answer);
  }
  answers_->Queue(u"cancel");
  Click(u"btn_stop_bottombar");
  EXPECT_TRUE(bridge.IsStopRequested());
  EXPECT_TRUE(Enabled(u"btn_stop_bottombar")) << "the buttons wait for ScanState_Stop";
  const vq::testing::SeenBox& box = answers_->seen().back();
  EXPECT_EQ(box.buttons, (std::vector<std::u16string>{u"close", u"Stop Scan", u"Continue Scanning"}));
  bridge.ResetScanFlags();
}

// The type breadcrumb's levels: a category alone; an extension under the
// catalogue's category, "other" when the catalogue lacks it; nothing for a
// status group or an id never handed out.
TEST(TopBarTypeLevels, ComeFromTheCategoryTableAndTheCatalogue) {
  FileCategoryTable& table = FileCategoryTable::GetInstance();
  struct Case {
    uint32_t id;
    std::vector<std::pair<uint32_t, std::u16string>> levels;
  } cases[] = {
      {kCategoryIdPicture, {{kCategoryIdPicture, u"图片"}}},
      {table.RegisterExtension(u".JPG"), {{kCategoryIdPicture, u"图片"}, {table.GetTypeId(u".JPG"), u".JPG"}}},
      {table.RegisterExtension(u".BIN"), {{kCategoryIdOther, u"其它"}, {table.GetTypeId(u".BIN"), u".BIN"}}},
      {3, {}},
      {0, {}},
      {999999, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::pair<uint32_t, std::u16string>> levels;
    for (const auto& level : TypeLevelsOf(c.id))
      levels.emplace_back(static_cast<uint32_t>(level->key.context), level->Name());
    EXPECT_EQ(levels, c.levels);
  }
}

// The path breadcrumb, the search return and the way back from it.
TEST_F(ScanPageTest, TopBarShowsThePathSearchesAndGoesBack) {
  BuildPage();
  MainWndTopBar& bar = *Window()->GetScanPage()->top_bar;
  const auto level = [](const char16_t* name, uint32_t group) {
    auto item = std::make_shared<UIItemInfo>();
    item->SetName(name);
    item->key = ScanItemComKey{7, group, reinterpret_cast<uintptr_t>(name)};
    return item;
  };
  bar.SetPathLevels({level(u"A", 0)});
  EXPECT_EQ(Text(u"lb_paths_topbar"), u"Hard Disk Drives & Paths");
  EXPECT_FALSE(Enabled(u"btn_path_goback_topbar"));
  bar.SetPathLevels({level(u"A", 0), level(u"B", 2), level(u"C", 2)});
  EXPECT_EQ(Text(u"lb_paths_topbar"), u"AB\\C");
  EXPECT_TRUE(Enabled(u"btn_path_goback_topbar"));

  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  hub.SetScanResultShowType(1);
  hub.SetSortState(3);
  auto* edit = dynamic_cast<zuruva::IRichEdit*>(Control(u"edit_search_input_topbar"));
  ASSERT_NE(edit, nullptr);
  edit->SetText(u"photo");
  edit->SendNotify(zuruva::EVENT_RETURN, 0, 0);
  EXPECT_EQ(hub.GetScanResultShowType(), 2);
  EXPECT_EQ(Text(u"lb_search_statistics_topbar"), u"0 files found total");
  EXPECT_EQ(Page(u"left_control_group_topbar"), 2);
  session_.desktop().pump_until_idle();  // the search page laid out
  Click(u"btn_return_to_scan_topbar");
  EXPECT_EQ(hub.GetScanResultShowType(), 1);
  EXPECT_EQ(hub.GetSortState(), 0);
  EXPECT_EQ(Page(u"left_control_group_topbar"), 0) << "the path page";

  Click(u"btn_icon_topbar");
  EXPECT_EQ(hub.GetScanResultDisplayMode(), 1);
  EXPECT_FALSE(Enabled(u"btn_icon_topbar"));
  EXPECT_TRUE(Enabled(u"btn_list_topbar"));
  Click(u"btn_list_topbar");
  EXPECT_EQ(hub.GetScanResultDisplayMode(), 0);
}

// The guide by scan kind after the quick pass, and the deep-recovery mode
// that deep-scans without asking.
TEST_F(ScanPageTest, ResultPageOffersTheNextStepByScanKind) {
  BuildPage();
  struct Case {
    const char* name;
    int kind;
    int state;
    bool deep_mode;
    bool guide, deep_button, volume_button;
  } cases[] = {
      {"recycle bin", 0, ScanState_ScanFinish, false, false, false, false},
      {"volume", 1, ScanState_ScanFinish, false, true, true, false},
      {"region", 3, ScanState_ScanFinish, false, true, true, false},
      {"folder", 2, ScanState_ScanFinish, false, true, false, true},
      {"folder finished", 2, ScanState_Finish, false, true, false, true},
      {"volume finished", 1, ScanState_Finish, false, false, true, false},
      {"deep-recovery mode", 1, ScanState_ScanFinish, true, false, true, false},
  };
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub.SetScanKind(c.kind);
    hub.SetDeepRecoveryMode(c.deep_mode);
    hub.SetScanState(ScanState_Scanning);
    // The end-of-scan boxes stay away (they are the main window's, tested
    // above); the deep-recovery mode's own step needs the results shown.
    hub.SetGoHome(!c.deep_mode);
    EXPECT_FALSE(Visible(u"scan_deep_guide"));
    hub.SetScanState(c.state);
    EXPECT_EQ(Visible(u"scan_deep_guide"), c.guide);
    if (c.guide) {
      EXPECT_EQ(Visible(u"btn_deep_scan"), c.deep_button);
      EXPECT_EQ(Visible(u"btn_volume_scan"), c.volume_button);
    }
    if (c.deep_mode) {
      EXPECT_TRUE(PumpUntil([this] { return State() == ScanState_DeepScanning; }, "the deep scan"));
      EXPECT_TRUE(KrLogicManager::GetInstance().IsDeepScan());
      EXPECT_NE(Page(u"scan_result_tab"), 1) << "back from nothing found";
    } else {
      EXPECT_EQ(Page(u"scan_result_tab"), 1) << "nothing found yet";
    }
    KrLogicManager::GetInstance().ResetScanFlags();
  }
  hub.SetDeepRecoveryMode(false);
  // Either confirmation answered other than OK changes nothing.
  hub.SetScanKind(1);
  hub.SetGoHome(true);
  hub.SetScanState(ScanState_ScanFinish);
  for (const char16_t* answer : {u"cancel", u"close"}) {
    answers_->Queue(answer);
    Click(u"btn_deep_scan");
    EXPECT_TRUE(Visible(u"scan_deep_guide"));
    EXPECT_EQ(State(), ScanState_ScanFinish);
  }
}

// Keeps a task queue busy until released (30 s at most), so a test decides
// when what is queued behind runs.
class QueueHold {
 public:
  explicit QueueHold(ThreadSlot slot) {
    ThreadPool::PostTask(slot,
                         [released = released_.get_future().share()] { released.wait_for(std::chrono::seconds(30)); });
  }
  ~QueueHold() { Release(); }
  void Release() {
    if (!done_)
      released_.set_value();
    done_ = true;
  }

 private:
  std::promise<void> released_;
  bool done_ = false;
};

// Going home after a scan: the overlay covers the home page until the
// results are cleared (WM_SCAN_DATA_CLEAR 1) and the disk list is back, in
// either order; the next visit of the results sends "fileSelect" again.
TEST_F(ScanPageTest, ScanLifecycleTheOverlayAfterGoingHomeWaitsForTheResultsAndTheDisks) {
  Map("C=" + Image("fat/fat32"));
  vq::testing::RecordedTelemetry telemetry;
  ASSERT_TRUE(telemetry.ready());
  struct Case {
    const char* name;
    bool results_first;
    const char16_t* where;  // the first one's trace line
    const char16_t* text;
  } cases[] = {
      {"results cleared first", true, u"MainWnd::OnScanDataClear", u"finish"},
      {"disk list first", false, u"MainWnd::OnDiskInfoUIUpdate", u"set m_loadDiskInfoFinish value to true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"modeDeletedFile_scanDisk");
    answers_->Queue(u"ok");
    StartScan(1, u"C:\\");
    ASSERT_TRUE(WaitForBoxes(answers_->seen().size() + 1));
    ASSERT_TRUE(WaitForRow(u"jpg"));
    (void)telemetry.TakeTypes();
    ClickControl(TypeRows().at(u"jpg")->FindCheckBox(u"ck_list_item"));
    EXPECT_TRUE(TypeRows().at(u"jpg")->FindCheckBox(u"ck_list_item")->IsSelected());
    const std::vector<std::u16string> types = telemetry.TakeTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), u"modeDeletedFile_scanDisk_fileSelect_click"), types.end())
        << "the first check of a visit, the second visit too";

    QueueHold data(ThreadSlot::Data);
    answers_->Queue(u"cancel");  // "Home"
    Window()->RunCommand(CMD_GO_HOME);
    EXPECT_EQ(Page(u"content"), 0);
    EXPECT_TRUE(OverlayShown());
    // The disk model's thread sends the list; the held DATA queue clears
    // the results once released.
    const std::function<void()> send_disks = [this] { SendDisks(R"({"disks":[],"volumes":[]})"); };
    const std::function<void()> release_data = [&data] { data.Release(); };
    const size_t mark = vq::testing::LogCapture::Mark();
    (c.results_first ? release_data : send_disks)();
    ASSERT_TRUE(PumpUntil([&] { return vq::testing::LogCapture::Has(mark, c.where, c.text); }, "the first one"));
    EXPECT_TRUE(OverlayShown()) << "the other one is still to come";
    (c.results_first ? send_disks : release_data)();
    EXPECT_TRUE(PumpUntil([this] { return !OverlayShown(); }, "the overlay to go"));
    ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the driver to return"));
  }
}

// A lost region of the NTFS disk fixture, from its tile on the lost-partition
// page: a scan of that region's bytes (the offsets decimal strings, the end
// the start plus the size) that finds the volume's files and offers the deep
// scan.
TEST_F(ScanPageTest, ScanStartALostRegionTileScansThatRegionOfTheDisk) {
  Map("PhysicalDrive0=" + Image("ntfs/disk"));
  SendDisks(R"({"disks":[{"id":"{D0}","busType":11,"deviceType":7,"name":"\\\\.\\PhysicalDrive0","extents":[)"
            R"({"type":2,"offset":1048576,"size":12582912,"volumeId":"{00000000-0000-0000-0000-000000000009}"}]}],)"
            R"("volumes":[]})");
  Click(u"part_recovery_item");
  zuruva::IControl* tile = nullptr;
  for (const auto& item : Window()->FunctionTab()->LocalPage(u"part_recovery_item")->Items()) {
    if (item->Info().GetKind() == kRecoveryItemLostRegion)
      tile = item->GetRoot()->FindControl(u"recovery_item");
  }
  ASSERT_NE(tile, nullptr) << "a tile for the region";
  const size_t mark = vq::testing::LogCapture::Mark();
  answers_->Queue(u"ok");
  ClickControl(tile);
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 3);
  bool region = false;
  for (const auto& line : vq::testing::LogCapture::LinesSince(mark))
    region |= line.function == u"MainWnd::excuteDiskScan" &&
              line.message.find(u"disk id is 0, start offset is 1048576, end offset is 13631488") == 0;
  EXPECT_TRUE(region) << "the region's bytes";
  const uint64_t count = FilesCount();
  EXPECT_GE(count, 13u) << "the volume's files";
  EXPECT_NE(answers_->seen()[0].text.find(u"Scan completed! " + vq::text::from_utf8(std::to_string(count))),
            std::u16string::npos);
  EXPECT_TRUE(Visible(u"scan_deep_guide"));
  EXPECT_TRUE(Visible(u"btn_deep_scan"));
}

}  // namespace
