#include "mainapp/app/stand_in_main_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "common/log_capture_test_support.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/named_lock.h"
#include "platform/window/copy_data.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using namespace vq::win;
using vq::testing::LogCapture;

class StandInMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    VaultiqMainApp::GetInstance().SetArguments({u"/opt/Vaultiq/VaultiqMain", u"--from=startmenu"});
    ASSERT_TRUE(createMainWindow());
    main_ = VaultiqMainApp::GetInstance().GetMainHwnd();
    desktop_.pump_until_idle();
  }
  void TearDown() override {
    VaultiqMainApp::GetInstance().SetMainHwnd(Hwnd{});
    unsetenv("XDG_RUNTIME_DIR");
  }
  vq::platform::ScopedTempFolder temp_;
  HeadlessDesktop desktop_;
  Hwnd main_;
};

TEST_F(StandInMainWindowTest, TheFirstStartShowsTheWindowAndHoldsTheInstanceLock) {
  ASSERT_TRUE(main_);
  EXPECT_EQ(find_window(kMainWindowClass, nullptr), main_);
  EXPECT_TRUE(is_window_visible(main_));
  EXPECT_EQ(get_active_window(), main_);
  EXPECT_TRUE(vq::platform::NamedLock::is_held(kInstanceLockName));
  const Image picture = desktop_.capture_window(main_);
  EXPECT_EQ(picture.at(600, 360), 0xFFF4F6FAu);  // painted, not left blank
}

TEST_F(StandInMainWindowTest, ALaterStartHandsOverItsCommandLineAndTheWindowComesForward) {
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

TEST_F(StandInMainWindowTest, HandedBytesAreReadOnlyAsFarAsTheyGo) {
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
    EXPECT_EQ(send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds)), 1);
    EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::OnCommandLine", c.logged));
  }
  CopyDataStruct other{COPYDATA_FILE_LIST, 0, nullptr};
  EXPECT_EQ(send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&other)), 0);
  EXPECT_EQ(send_message(main_, WM_COPYDATA, 0, 0), 0);
}

class ViewCounter final : public ViewRefreshObserver {
 public:
  void ViewRefreshNotify() override { ++refreshes; }
  int refreshes = 0;
};

TEST_F(StandInMainWindowTest, ScanMessagesReachTheStateHub) {
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  ViewCounter views;
  hub.AddViewRefreshObserver(&views, true);
  const size_t mark = LogCapture::Mark();
  post_message(main_, WM_SCAN_STATE_CHANGED, ScanState_Scanning, 0);
  desktop_.pump_until_idle();
  EXPECT_EQ(hub.GetScanState(), ScanState_Scanning);
  EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::OnScanStateChanged", u"ScanState_Scanning"));

  send_message(main_, WM_SCAN_DATA_ARRIVED, 0, 0);
  EXPECT_EQ(views.refreshes, 1);

  hub.SetGoHome(false);
  hub.SetOpenCtxVolume(0x70, u'G');
  hub.SetContextType(4);
  post_message(main_, WM_SCAN_DATA_CLEAR, 1, 0);
  desktop_.pump_until_idle();
  EXPECT_EQ(hub.GetOpenCtxVolume(0x70), 0);
  EXPECT_EQ(hub.GetContextInfo().category, 0u);
  EXPECT_TRUE(LogCapture::Has(mark, u"MainWnd::OnScanDataClear", u"finish"));
}

TEST_F(StandInMainWindowTest, TheDiskDocumentGoesToTheDiskModel) {
  MerrowManager& model = MerrowManager::GetInstance();
  const std::string document =
      R"({"disks":[{"id":"{D}","busType":11,"deviceType":7,"name":"","extents":[)"
      R"({"type":1,"offset":0,"size":20971520,"volumeId":"{00000000-0000-0000-0000-000000000000}"}]}],"volumes":[]})";
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t byte_count;
    LResult result;
    size_t regions;
  };
  const Case cases[] = {
      {"the text with its terminating zero", document + '\0', static_cast<uint32_t>(document.size() + 1), 1, 1},
      {"no zero within the bytes sent", document + "x", static_cast<uint32_t>(document.size()), 0, 0},
      {"not a document", std::string("[]\0", 3), 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.ResetForTesting();
    CopyDataStruct cds{COPYDATA_DISK_INFO, c.byte_count, c.bytes.data()};
    EXPECT_EQ(send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds)), c.result);
    EXPECT_EQ(model.GetLocalLostVolumes().size(), c.regions);
  }
  model.ResetForTesting();
}

TEST_F(StandInMainWindowTest, AChangeOfTheVolumesAsksTheDiskModelAgain) {
  ThreadPool::StartAllHandPumpedForTesting();
  post_message(main_, WM_VDS_CHANGED, 0, 0);
  post_message(main_, WM_VDS_CHANGED, 0, 0);
  desktop_.pump_until_idle();
  // Asked once: a request still waiting stands for the later ones.
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk), 1);
  ThreadPool::StopAll();
}

TEST_F(StandInMainWindowTest, ClosingTheWindowEndsTheLoopWithZero) {
  post_message(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(desktop_.pump_until_idle(), 0);
  EXPECT_FALSE(is_window(main_));
}

}  // namespace
