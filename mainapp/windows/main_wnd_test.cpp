// MainWnd on the headless desktop with the product skin: one instance and
// the hand-over, the message protocol and its allow-list for other
// processes, the overlay, the TRIM warning, the old-system refusal and
// closing.
#include "mainapp/windows/main_wnd.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/app_settings.h"
#include "common/log_capture_test_support.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/windows/extern_recovery.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/program_messages_test_support.h"
#include "platform/ipc/named_lock.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_test_support.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_icon.h"
#include "zuruva/testing/internal_messages.h"

namespace {

using namespace vq::win;
using vq::testing::BoxAnswerer;
using vq::testing::LogCapture;
using MainWndTest = vq::testing::MainWndFixture;

TEST_F(MainWndTest, TheFirstStartShowsTheWindowWithItsIconAndHoldsTheInstanceLock) {
  Start();
  EXPECT_EQ(find_window(kMainWindowClass, nullptr), main_);
  EXPECT_TRUE(is_window_visible(main_));
  EXPECT_EQ(get_active_window(), main_);
  EXPECT_TRUE(vq::platform::NamedLock::is_held(kInstanceLockName));
  Rect r;
  get_window_rect(main_, &r);
  EXPECT_EQ(r.width(), 1200);
  EXPECT_EQ(r.height(), 720);
  EXPECT_TRUE(OverlayShown()) << "until the disk list is in";
  const auto icon = get_window_icon(main_);
  ASSERT_NE(icon, nullptr);
  std::vector<int32_t> sides;
  for (const IconImage& image : *icon) {
    sides.push_back(image.width);
    EXPECT_EQ(image.argb[image.argb.size() / 2 + image.width / 2] >> 24, 0xFFu) << "drawn at " << image.width;
  }
  EXPECT_EQ(sides, (std::vector<int32_t>{16, 24, 32, 48, 64, 128}));
  const std::vector<std::shared_ptr<RecoveryItemInfo>> fast = MerrowManager::GetInstance().GetFastItems();
  ASSERT_EQ(fast.size(), 3u);
  EXPECT_EQ(fast[0]->GetKey(), u"recycle_bin");
  EXPECT_EQ(fast[1]->GetName(), u"Desktop");
  EXPECT_EQ(fast[2]->GetKind(), kRecoveryItemFolder);
}

// Without its layout the window is not made: the start goes on to the
// program's shutdown instead of ending the process.
TEST_F(MainWndTest, AWindowWhoseLayoutFailsIsNotMadeAndEndsNothing) {
  zuruva::CloseResourceZip();
  EXPECT_FALSE(createMainWindow());
  EXPECT_FALSE(find_window(kMainWindowClass, nullptr));
  EXPECT_TRUE(ends_.empty());
  EXPECT_FALSE(VaultiqMainApp::GetInstance().GetMainHwnd());
  ASSERT_EQ(zuruva::SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
}

TEST_F(MainWndTest, ALaterStartHandsOverItsCommandLineAndTheWindowComesForward) {
  Start();
  show_window(main_, SW_MINIMIZE);
  const size_t mark = LogCapture::Mark();
  VaultiqMainApp::GetInstance().SetArguments({u"/opt/Vaultiq/VaultiqMain", u"--from=lnk", u"a b"});
  EXPECT_FALSE(createMainWindow());
  EXPECT_EQ(VaultiqMainApp::GetInstance().GetMainHwnd(), main_);  // still the first window
  EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::OnCommandLine",
                              u"command line of another start: /opt/Vaultiq/VaultiqMain --from=lnk \"a b\""));
  EXPECT_FALSE(is_iconic(main_));
  EXPECT_EQ(get_foreground_window(), main_);
}

TEST_F(MainWndTest, HandedBytesAreReadOnlyAsFarAsTheyGo) {
  Start();
  struct Case {
    const char* name;
    std::u16string bytes_as_text;
    uint32_t byte_count;
    const char16_t* logged;
  };
  const Case cases[] = {
      {"no terminating zero", u"ab", 4, u"command line of another start: ab"},
      {"an odd byte count", u"abc", 5, u"command line of another start: ab"},
      {"stops at the first zero", std::u16string(u"a\0b", 3), 6, u"command line of another start: a"},
      {"nothing", u"", 0, u"command line of another start: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = LogCapture::Mark();
    CopyDataStruct cds{COPYDATA_COMMAND_LINE, c.byte_count, c.bytes_as_text.data()};
    send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::OnCommandLine", c.logged));
  }
  send_message(main_, WM_COPYDATA, 0, 0);  // no record: ignored
}

// A file list is kept for its recovery only when it is a JSON object.
TEST_F(MainWndTest, AFileListIsKeptOnlyWhenItIsAnObject) {
  Start();
  struct Case {
    const char* name;
    std::string text;
    bool kept;
  };
  const Case cases[] = {
      {"an array", R"([{"file_name":"a.jpg"}])", false},
      {"not JSON", "{\"fileList\":", false},
      {"an object", R"({"fileList":[{"file_name":"a.jpg"}],"recvPath":"/home/u/out","recvType":0})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyDataStruct cds{COPYDATA_FILE_LIST, static_cast<uint32_t>(c.text.size()), c.text.data()};
    send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    Msg queued;
    EXPECT_EQ(peek_message(&queued, main_, WM_RECOVER_FILE_LIST, WM_RECOVER_FILE_LIST, PM_REMOVE), c.kept);
    EXPECT_EQ(Window()->PendingFileList().isObject(), c.kept);
  }
  EXPECT_EQ(Window()->PendingFileList()["recvPath"], "/home/u/out");
}

class ViewCounter final : public ViewRefreshObserver, public ThumbRefreshObserver {
 public:
  void ViewRefreshNotify() override { ++refreshes; }
  void ThumbRefreshObserverNotify(int) override { ++thumbs; }
  int refreshes = 0;
  int thumbs = 0;
};

TEST_F(MainWndTest, ScanMessagesReachTheStateHub) {
  Start();
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  static ViewCounter views;  // the hub keeps its observers for good
  static const bool added = [] {
    GlobalStateManager::GetInstance().AddViewRefreshObserver(&views, true);
    return true;
  }();
  ASSERT_TRUE(added);
  const size_t mark = LogCapture::Mark();
  post_message(main_, WM_SCAN_STATE_CHANGED, ScanState_Scanning, 0);
  session_.desktop().pump_until_idle();
  EXPECT_EQ(hub.GetScanState(), ScanState_Scanning);
  EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::OnScanStateChanged", u"ScanState_Scanning"));
  EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::ScanStateRefreshNotify", u"ScanState_Scanning"));
  hub.SetScanState(ScanState_Finish);

  const int before = views.refreshes;
  send_message(main_, WM_SCAN_DATA_ARRIVED, 0, 0);
  EXPECT_EQ(views.refreshes, before + 1);

  hub.SetOpenCtxVolume(0x70, u'G');
  hub.SetContextType(4);
  post_message(main_, WM_SCAN_DATA_CLEAR, 1, 0);
  post_message(main_, WM_RECV_PATH_TYPE, 2, 0);
  session_.desktop().pump_until_idle();
  EXPECT_EQ(hub.GetOpenCtxVolume(0x70), 0);
  EXPECT_EQ(hub.GetContextInfo().category, 0u);
  EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::OnScanDataClear", u"finish"));
  EXPECT_EQ(hub.GetRecvPathType(), 2);
  hub.SetRecvPathType(0);
}

TEST_F(MainWndTest, TheDiskDocumentGoesToTheDiskModel) {
  Start();
  MerrowManager& model = MerrowManager::GetInstance();
  const std::string document =
      R"({"disks":[{"id":"{D}","busType":11,"deviceType":7,"name":"","extents":[)"
      R"({"type":1,"offset":0,"size":20971520,"volumeId":"{00000000-0000-0000-0000-000000000000}"}]}],"volumes":[]})";
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t byte_count;
    size_t regions;
  };
  const Case cases[] = {
      {"the text with its terminating zero", document + '\0', static_cast<uint32_t>(document.size() + 1), 1},
      {"no zero within the bytes sent", document + "x", static_cast<uint32_t>(document.size()), 0},
      {"not a document", std::string("[]\0", 3), 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.ResetForTesting();
    CopyDataStruct cds{COPYDATA_DISK_INFO, c.byte_count, c.bytes.data()};
    send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    EXPECT_EQ(model.GetLocalLostVolumes().size(), c.regions);
  }
}

// From another process only the previewer's three messages, with their
// small values, and the two copies of other starts arrive: the rest carries
// pointers or promises of this process's own threads.
TEST_F(MainWndTest, OtherProcessesHandOverOnlyWhatTheWindowDeclared) {
  Start();
  std::string error;
  ASSERT_TRUE(serve_remote_windows(&error)) << error;
  const RemoteWindow outside{static_cast<int32_t>(::getpid()), main_.value};
  struct Case {
    const char* name;
    uint32_t message;
    WParam wparam;
    LParam lparam;
    bool posted;
  };
  const Case cases[] = {
      {"scan start with a made-up pointer", WM_START_SCAN_WITH_PARAM, 1, 0x7F00DEAD, false},
      {"scan state of a worker", WM_SCAN_STATE_CHANGED, ScanState_Stop, 0, false},
      {"volume change", WM_VDS_CHANGED, 0, 0, false},
      {"destroy (below WM_USER)", WM_DESTROY, 0, 0, false},
      {"recovery layout of the previewer", WM_RECV_PATH_TYPE, 1, 0, true},
      {"a layout that does not exist", WM_RECV_PATH_TYPE, 3, 0, false},
      {"a layout with something in lparam", WM_RECV_PATH_TYPE, 2, 0x7F00DEAD, false},
      {"thumbnails rendered", WM_THUMB_RENDER_FINISH, 0, 0, true},
      {"thumbnails rendered with a pointer", WM_THUMB_RENDER_FINISH, 0x7F00DEAD, 0, false},
      {"previewer's usage event", WM_TELEMETRY_EVENT, 2, 0, true},
      {"a usage event that does not exist", WM_TELEMETRY_EVENT, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(remote_post_message(outside, c.message, c.wparam, c.lparam), c.posted);
  }
  // This thread cannot serve a copy while it waits for one; a refused kind
  // is answered before any delivery.
  EXPECT_FALSE(remote_send_copy_data(outside, COPYDATA_DISK_INFO, std::vector<uint8_t>{'{', '}', 0}, 1000, nullptr));
  session_.desktop().pump_until_idle();
  EXPECT_EQ(GlobalStateManager::GetInstance().GetRecvPathType(), 1);
  EXPECT_NE(GlobalStateManager::GetInstance().GetScanState(), ScanState_Stop);
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(is_window(main_));
  GlobalStateManager::GetInstance().SetRecvPathType(0);
  stop_serving_remote_windows();
}

// Every window of the program a stranger can name (the main window, its
// shadow, boxes, tooltips, message-only windows), sent every message of the
// framework's and the program's own with a wild pointer: none gets through,
// and the window still works.
TEST_F(MainWndTest, NoWindowTakesAnInternalMessageFromOutside) {
  Start();
  std::string error;
  ASSERT_TRUE(serve_remote_windows(&error)) << error;
  const std::vector<RemoteWindow> windows = vq::win::testing::own_windows();
  ASSERT_TRUE(
      std::any_of(windows.begin(), windows.end(), [this](const RemoteWindow& w) { return w.handle == main_.value; }));
  EXPECT_EQ(vq::win::testing::wild_posts_taken(windows,
                                               {vq::win::testing::kLayerMessages, zuruva::testing::kFrameworkMessages,
                                                vq::testing::kMainProgramMessages}),
            std::vector<std::string>{});
  session_.desktop().pump_until_idle();
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(is_window(main_));
  const RemoteWindow outside{static_cast<int32_t>(::getpid()), main_.value};
  EXPECT_TRUE(remote_post_message(outside, WM_RECV_PATH_TYPE, 2, 0));
  session_.desktop().pump_until_idle();
  EXPECT_EQ(GlobalStateManager::GetInstance().GetRecvPathType(), 2);
  GlobalStateManager::GetInstance().SetRecvPathType(0);
  stop_serving_remote_windows();
}

TEST_F(MainWndTest, TenThumbnailRendersWithinHalfASecondGiveOneRefresh) {
  Start();
  static ViewCounter thumbs;
  static const bool added = [] {
    GlobalStateManager::GetInstance().AddThumbObserver(&thumbs, true);
    return true;
  }();
  ASSERT_TRUE(added);
  const int before = thumbs.thumbs;
  for (int i = 0; i < 10; ++i) {
    post_message(main_, WM_THUMB_RENDER_FINISH, 0, 0);
    session_.desktop().pump_until_idle();
    session_.RunFor(i < 9 ? 49 : 58);  // the tenth at 441 ms
  }
  EXPECT_EQ(thumbs.thumbs, before) << "not before 500 ms";
  session_.RunFor(1);
  EXPECT_EQ(thumbs.thumbs, before + 1) << "500 ms after the first";
  session_.RunFor(2000);
  EXPECT_EQ(thumbs.thumbs, before + 1) << "and only once";
}

TEST_F(MainWndTest, TheOverlayGoesOnlyOnceTheDiskListIsIn) {
  Start();
  ASSERT_TRUE(OverlayShown());
  post_message(main_, WM_SCAN_DATA_CLEAR, 1, 0);
  session_.desktop().pump_until_idle();
  EXPECT_TRUE(OverlayShown()) << "the disk list is not in yet";
  SendDiskDocument();
  EXPECT_FALSE(OverlayShown());
  post_message(main_, WM_SCAN_DATA_CLEAR, 1, 0);
  session_.desktop().pump_until_idle();
  EXPECT_FALSE(OverlayShown());
}

TEST_F(MainWndTest, CommandsRunByTheirIdsAndUnknownOnesDoNothing) {
  Start();
  SendDiskDocument();
  ASSERT_FALSE(OverlayShown());
  MainWnd* window = Window();
  zuruva::IControl* view_root = Control(u"function_container");
  window->BindRunCommand(view_root);
  ThreadPool::StartAllHandPumpedForTesting();
  view_root->SendNotify(NOTIFY_RUN_COMMAND, 7, 0);
  EXPECT_FALSE(OverlayShown());
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk), 0);
  view_root->SendNotify(NOTIFY_RUN_COMMAND, CMD_REFRESH_DISKS, 0);
  EXPECT_TRUE(OverlayShown()) << "the list is loading again";
  ThreadPool::StopAll();
}

TEST_F(MainWndTest, ThePreviewersUsageEventsJoinThePrefix) {
  Start();
  vq::testing::RecordedTelemetry telemetry;
  ASSERT_TRUE(telemetry.ready());
  VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"modeDeletedFile_scanDisk");
  for (const WParam kind : {0, 1, 2, 3, 4})
    post_message(main_, WM_TELEMETRY_EVENT, kind, 0);
  session_.desktop().pump_until_idle();
  EXPECT_EQ(telemetry.TakeTypes(), (std::vector<std::u16string>{u"modeDeletedFile_scanDisk_fullPreview_click",
                                                                u"modeDeletedFile_scanDisk_selectRecoveryPath_view",
                                                                u"modeDeletedFile_scanDisk_recoveryConfirm_click"}));
}

TEST_F(MainWndTest, TheStartIsAnnouncedOnce) {
  vq::testing::RecordedTelemetry telemetry;
  ASSERT_TRUE(telemetry.ready());
  Start();
  // Then the home page opens on its first mode.
  EXPECT_EQ(telemetry.TakeTypes(), (std::vector<std::u16string>{u"app_launch", u"modeDeletedFile_view"}));
}

LResult PickerProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_REFRESH_DISK_INFO)
    set_window_text(hwnd, u"asked to refresh");
  return def_window_proc(hwnd, message, wparam, lparam);
}

// A change of the volumes asks the user to refresh on the home page, leaves
// the scan page alone, and goes to an open scan-folder picker instead.
TEST_F(MainWndTest, AChangeOfTheVolumesIsAnsweredWhereTheUserIs) {
  Start();
  SendDiskDocument();
  BoxAnswerer boxes(session_.desktop());
  post_message(main_, WM_VDS_CHANGED, 0, 0);
  session_.desktop().pump_until_idle();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, u"Partition info changed. Refresh before scanning.");
  EXPECT_EQ(boxes.seen()[0].buttons, (std::vector<std::u16string>{u"close", u"Refresh"}));
  EXPECT_TRUE(OverlayShown()) << "closed either way: the list reloads";

  register_class(WndClass{0, PickerProc, {}, kSelectScanFolderWindowClass});
  const Hwnd picker = create_window_ex(0, kSelectScanFolderWindowClass, u"", WS_POPUP, 0, 0, 10, 10, main_, 0, nullptr);
  enable_window(main_, false);
  post_message(main_, WM_VDS_CHANGED, 0, 0);
  session_.desktop().pump_until_idle();
  char16_t title[64] = {};
  get_window_text(picker, title, 64);
  EXPECT_EQ(std::u16string(title), u"asked to refresh");
  EXPECT_EQ(boxes.seen().size(), 1u);
  enable_window(main_, true);
  destroy_window(picker);

  ShowScanPage();
  post_message(main_, WM_VDS_CHANGED, 0, 0);
  session_.desktop().pump_until_idle();
  EXPECT_EQ(boxes.seen().size(), 1u);
}

LResult RecvPickerProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_VDS_CHANGED)
    set_window_text(hwnd, u"asked to re-check");
  return def_window_proc(hwnd, message, wparam, lparam);
}

// The destination picker is open over the scan page: the change goes to it,
// and no box comes up.
TEST_F(MainWndTest, AChangeOfTheVolumesReachesAnOpenDestinationPicker) {
  Start();
  SendDiskDocument();
  BoxAnswerer boxes(session_.desktop());
  ShowScanPage();
  register_class(WndClass{0, RecvPickerProc, {}, kSelectRecoveryFolderWindowClass});
  const Hwnd picker =
      create_window_ex(0, kSelectRecoveryFolderWindowClass, u"", WS_POPUP, 0, 0, 10, 10, main_, 0, nullptr);
  enable_window(main_, false);
  post_message(main_, WM_VDS_CHANGED, 0, 0);
  session_.desktop().pump_until_idle();
  char16_t title[64] = {};
  get_window_text(picker, title, 64);
  EXPECT_EQ(std::u16string(title), u"asked to re-check");
  EXPECT_TRUE(boxes.seen().empty());
  enable_window(main_, true);
  destroy_window(picker);
}

// The title bar's X, Alt+F4 and the desktop's close ask on the scan page
// and end at once at home; the system's request to end (log-out, SIGTERM)
// never asks; while a window of the program's own is modal over the main
// window, the desktop's close waits for it.
TEST_F(MainWndTest, ClosingFromHomeEndsAtOnceAndFromTheScanPageAsksFirst) {
  enum How { kButton, kAltF4, kDesktop, kSystem, kDesktopUnderABox };
  struct Case {
    const char* name;
    How how;
    bool scan_page;
    const char16_t* answer;
    std::vector<int> ends;
  };
  const Case cases[] = {
      {"home", kButton, false, nullptr, {0}},
      {"scan page, Continue", kButton, true, u"ok", {}},
      {"scan page, box closed", kButton, true, u"close", {}},
      {"scan page, Exit", kButton, true, u"cancel", {0}},
      {"Alt+F4 at home", kAltF4, false, nullptr, {0}},
      {"Alt+F4 on the scan page, Continue", kAltF4, true, u"ok", {}},
      {"Alt+F4 on the scan page, Exit", kAltF4, true, u"cancel", {0}},
      {"the desktop's close on the scan page, Continue", kDesktop, true, u"ok", {}},
      {"the system's request on the scan page", kSystem, true, nullptr, {0}},
      {"the desktop's close under a box of the program", kDesktopUnderABox, true, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.scan_page)
      ShowScanPage();
    BoxAnswerer boxes(session_.desktop());
    if (c.answer != nullptr)
      boxes.Queue(c.answer);
    ends_.clear();
    switch (c.how) {
      case kButton: Click(u"btn_close_main"); break;
      case kAltF4:
        session_.desktop().key_down(VK_MENU);
        session_.desktop().key_down(VK_F4);
        session_.desktop().key_up(VK_F4);
        session_.desktop().key_up(VK_MENU);
        session_.desktop().pump_until_idle();
        break;
      case kDesktop:
        post_message(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
        session_.desktop().pump_until_idle();
        break;
      case kSystem:
        post_message(main_, WM_CLOSE, kCloseRequestedBySystem, 0);
        session_.desktop().pump_until_idle();
        break;
      case kDesktopUnderABox:
        enable_window(main_, false);
        post_message(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
        session_.desktop().pump_until_idle();
        enable_window(main_, true);
        break;
    }
    EXPECT_EQ(ends_, c.ends);
    const bool asks = c.answer != nullptr;
    ASSERT_EQ(boxes.seen().size(), asks ? 1u : 0u);
    if (asks) {
      EXPECT_EQ(boxes.seen()[0].page, 1);
      EXPECT_EQ(boxes.seen()[0].text,
                u"Are you sure you want to Exit?\nCurrent scan results may be lost, recover immediately.");
      EXPECT_EQ(boxes.seen()[0].buttons, (std::vector<std::u16string>{u"close", u"Exit", u"Continue"}));
    }
    EXPECT_TRUE(is_window(main_)) << "the test's ending goes on";
    ends_.clear();
    destroy_window(main_);
    EXPECT_EQ(ends_, std::vector<int>{0}) << "a destroyed main window ends the process";
    session_.desktop().pump_until_idle();
    MerrowManager::GetInstance().ResetForTesting();
  }
}

TEST_F(MainWndTest, AnOldSystemIsRefusedInTheLanguageSetBeforeAnythingElse) {
  struct Case {
    int language;
    const char16_t* text;
  };
  const Case cases[] = {
      {kLanguageEnglish, u"This file is not compatible with Windows XP"},
      {kLanguageChinese, u"此文件不支持Windows XP系统"},
      {kLanguageRussian, u"Данный файл несовместим с Windows XP"},
  };
  SystemProbes probes;
  probes.windows_version = [] { return WindowsVersion{5, 1}; };
  SetSystemProbesForTesting(probes);
  vq::testing::RecordedTelemetry telemetry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(WriteLanguageSetting(c.language));
    BoxAnswerer boxes(session_.desktop());
    ends_.clear();
    telemetry.TakeTypes();
    ASSERT_TRUE(createMainWindow());
    main_ = find_window(kMainWindowClass, nullptr);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, u"Vaultiq");
    EXPECT_EQ(boxes.seen()[0].text, c.text);
    ASSERT_FALSE(ends_.empty());
    EXPECT_EQ(ends_.front(), 0);
    EXPECT_FALSE(is_window_visible(main_)) << "the start went no further";
    EXPECT_TRUE(telemetry.TakeTypes().empty());
    destroy_window(main_);
    session_.desktop().pump_until_idle();
  }
  struct Version {
    std::optional<WindowsVersion> version;
    bool refused;
  };
  const Version versions[] = {{std::nullopt, false},
                              {WindowsVersion{5, 0}, false},
                              {WindowsVersion{5, 1}, true},
                              {WindowsVersion{5, 2}, true},
                              {WindowsVersion{6, 1}, false}};
  for (const Version& v : versions)
    EXPECT_EQ(IsRefusedWindowsVersion(v.version), v.refused);
}

// A drive that takes TRIM, with TRIM on, and what switching it off leaves:
// nothing (it worked), the timer (refused or failed), or a mount with
// "discard" (the timer stopped).
enum class TrimOff { works, fails, leaves_mount };
SystemProbes TrimOn(TrimOff outcome) {
  SystemProbes probes;
  probes.physical_drives = [] {
    return std::vector<std::u16string>{u"\\\\.\\PhysicalDrive0", u"\\\\.\\PhysicalDrive1"};
  };
  probes.device_trim_enabled = [](std::u16string_view path) { return path == u"\\\\.\\PhysicalDrive1"; };
  probes.system_trim_enabled = [] { return true; };
  probes.disable_system_trim = [outcome] {
    SsdTrimState state;
    state.periodic = outcome == TrimOff::fails;
    if (outcome == TrimOff::leaves_mount)
      state.online_mounts = {u"/", u"/home"};
    return state;
  };
  return probes;
}

// Switching TRIM off waits for the administrator's answer on DISK; its
// outcome comes back on the UI queue.
void RunTrimSwitchOff() {
  EXPECT_GT(ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk), 0);
  ThreadPool::RunPendingTasksForTesting(ThreadSlot::UI);
}

TEST_F(MainWndTest, TheTrimBoxShowsOnceAndItsAnswerDecidesTheWarning) {
  struct Case {
    const char* name;
    const char16_t* answer;
    TrimOff outcome;
    bool warning_on;
    std::vector<std::u16string> toasts;
    size_t boxes;  // the TRIM box, and the one naming the mounts
  };
  const Case cases[] = {
      {"closed", u"close", TrimOff::fails, true, {}, 1},
      {"disabled", u"ok", TrimOff::works, false, {u"TRIM disabled"}, 1},
      {"disabling failed", u"ok", TrimOff::fails, false, {u"Failed to disable TRIM"}, 1},
      {"a mount with discard stays", u"ok", TrimOff::leaves_mount, false, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vq::testing::ClearWindowSettings();
    ResetTrimCheckForTesting();
    GlobalStateManager::GetInstance().SetSsdTrimOn(false);
    SetSystemProbesForTesting(TrimOn(c.outcome));
    ThreadPool::StartAllHandPumpedForTesting();
    Start();
    BoxAnswerer boxes(session_.desktop());
    boxes.Queue(c.answer);
    SendDiskDocument();
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text,
              u"TRIM is enabled, which cleans deleted files regularly. \nDisable it for better recovery.");
    EXPECT_EQ(boxes.seen()[0].buttons, (std::vector<std::u16string>{u"close", u"Disable this setting"}));
    if (std::u16string(c.answer) == u"ok")
      RunTrimSwitchOff();
    session_.desktop().pump_until_idle();
    ASSERT_EQ(boxes.seen().size(), c.boxes);
    if (c.boxes == 2) {
      EXPECT_EQ(boxes.seen()[1].text,
                u"Periodic TRIM is off, but these volumes are mounted with the discard option and still erase deleted "
                u"data at once. Remount them without it for better recovery:\n/\n/home");
    }
    EXPECT_EQ(IsSsdTrimWarningOn(), c.warning_on);
    EXPECT_EQ(GlobalStateManager::GetInstance().IsSsdTrimOn(), c.warning_on);
    EXPECT_EQ(Toasts(), c.toasts);
    uint32_t shown = 0;
    ReadRegistryDword(kConfigKey, kSsdTrimWarningValue, shown, CurrentUserRoot());
    EXPECT_EQ(shown, 1u);
    SendDiskDocument();
    EXPECT_EQ(boxes.seen().size(), c.boxes) << "once per process";

    // The next start: no box; the warning comes back while TRIM stays on.
    destroy_window(main_);
    session_.RunFor(3000);
    MerrowManager::GetInstance().ResetForTesting();
    ResetTrimCheckForTesting();
    Start();
    SendDiskDocument();
    EXPECT_EQ(boxes.seen().size(), c.boxes);
    EXPECT_TRUE(IsSsdTrimWarningOn());
    destroy_window(main_);
    session_.desktop().pump_until_idle();
    MerrowManager::GetInstance().ResetForTesting();
    ThreadPool::StopAll();
  }
}

// The drive pages' TRIM rows show on every page while the warning is on;
// their button switches TRIM off and says the outcome, and on success
// every row goes.
TEST_F(MainWndTest, DisablingTrimByCommandSaysItsOutcome) {
  struct Case {
    TrimOff outcome;
    std::vector<std::u16string> toasts;
    bool box;
    bool warning_after;
  };
  const Case cases[] = {{TrimOff::works, {u"TRIM disabled"}, false, false},
                        {TrimOff::fails, {u"Failed to disable TRIM"}, false, true},
                        {TrimOff::leaves_mount, {}, true, true}};
  // Each page's row, the pages made before and after the warning alike.
  const auto rows = [this] {
    std::vector<bool> shown;
    for (const char16_t* mode : {u"delete_recovery_item", u"part_recovery_item", u"external_recovery_item"}) {
      Click(mode);
      const MainWndFunctionTab* tab = Window()->FunctionTab();
      const bool external = std::u16string_view(mode) == u"external_recovery_item";
      zuruva::IBox* page = external ? tab->ExternPage()->Root() : tab->LocalPage(mode)->Root();
      zuruva::IControl* row = page->FindControl(external ? u"ssd_trim_extern" : u"ssd_trim_local");
      shown.push_back(row != nullptr && row->IsVisible());
    }
    return shown;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    SetSystemProbesForTesting(TrimOn(c.outcome));
    vq::testing::ClearWindowSettings();
    WriteRegistryDword(kConfigKey, kSsdTrimWarningValue, 1, CurrentUserRoot());
    ResetTrimCheckForTesting();
    ThreadPool::StartAllHandPumpedForTesting();
    Start();
    SendDiskDocument();
    ASSERT_TRUE(IsSsdTrimWarningOn());
    EXPECT_EQ(rows(), std::vector<bool>(3, true));
    BoxAnswerer boxes(session_.desktop());
    Window()->RunCommand(CMD_DISABLE_TRIM);
    Window()->RunCommand(CMD_DISABLE_TRIM);  // a second click while the first waits
    EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk), 2) << "the list's reload and one switch-off";
    ThreadPool::RunPendingTasksForTesting(ThreadSlot::UI);
    session_.desktop().pump_until_idle();
    EXPECT_EQ(Toasts(), c.toasts);
    EXPECT_EQ(boxes.seen().size(), c.box ? 1u : 0u);
    EXPECT_EQ(IsSsdTrimWarningOn(), c.warning_after);
    EXPECT_EQ(GlobalStateManager::GetInstance().IsSsdTrimOn(), c.warning_after);
    EXPECT_EQ(rows(), std::vector<bool>(3, c.warning_after));
    destroy_window(main_);
    session_.RunFor(3000);
    MerrowManager::GetInstance().ResetForTesting();
    ThreadPool::StopAll();
  }
}

}  // namespace
