#include "mainapp/scancore/global_state_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using vq::testing::LogCapture;

// Hears every list of the hub and writes what it heard, with its name, into
// one shared journal.
class Recorder final : public ViewRefreshObserver,
                       public ScanSateRefreshObserver,
                       public ContextInfoRefreshObserver,
                       public ScanResultShowTypeRefreshObserver,
                       public ScanResultDisplayModeRefreshObserver,
                       public ThumbRefreshObserver,
                       public SortSateRefreshObserver {
 public:
  Recorder(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal) {}
  void ViewRefreshNotify() override { Note("view"); }
  void ScanStateRefreshNotify(int state) override { Note("state " + std::to_string(state)); }
  void ContextInfoRefreshNotify(uintptr_t v, uint32_t g, uintptr_t c, uint32_t category) override {
    Note("context " + std::to_string(v) + "," + std::to_string(g) + "," + std::to_string(c) + "," +
         std::to_string(category));
  }
  void ScanResultShowTypeRefreshNotify(int t) override { Note("show " + std::to_string(t)); }
  void ScanResultDisplayModeRefreshNotify(int m) override { Note("mode " + std::to_string(m)); }
  void ThumbRefreshObserverNotify(int v) override { Note("thumb " + std::to_string(v)); }
  void SortStateRefreshNotify(int r) override { Note("sort " + std::to_string(r)); }

  void RegisterEverywhere(GlobalStateManager& hub, bool append) {
    hub.AddViewRefreshObserver(this, append);
    hub.AddScanStateObserver(this, append);
    hub.AddContextInfoObserver(this, append);
    hub.AddShowTypeObserver(this, append);
    hub.AddDisplayModeObserver(this, append);
    hub.AddThumbObserver(this, append);
    hub.AddSortStateObserver(this, append);
  }

 private:
  void Note(const std::string& what) { journal_->push_back(name_ + ": " + what); }
  std::string name_;
  std::vector<std::string>* journal_;
};

using Journal = std::vector<std::string>;

TEST(GlobalStateManager, AFreshHubShowsNothingFinished) {
  GlobalStateManager hub;
  EXPECT_EQ(hub.GetScanState(), ScanState_Finish);
  EXPECT_TRUE(hub.IsGoHome());
  EXPECT_FALSE(hub.IsScanFinished());
  EXPECT_EQ(hub.GetContextInfo().folder, ScanItemComKey{});
  EXPECT_EQ(hub.GetContextInfo().category, 0u);
  EXPECT_EQ(hub.GetOpenCtxVolume(0x1234), 0);
  EXPECT_EQ(hub.GetSortState(), 0);
  EXPECT_EQ(hub.GetScanResultShowType(), 0);
}

TEST(GlobalStateManager, WithoutAScanOnlyANewScanChangesTheState) {
  GlobalStateManager hub;
  Journal journal;
  Recorder window("window", &journal);
  hub.AddScanStateObserver(&window, true);
  struct Step {
    const char* name;
    int state;
    bool accepted;
  };
  const Step steps[] = {
      {"a scan starts", ScanState_Scanning, true},
      {"the same state again", ScanState_Scanning, false},
      {"paused", ScanState_Pause, true},
      {"gone home", ScanState_No, true},
      {"a late finish", ScanState_Finish, false},
      {"a late stop", ScanState_Stop, false},
      {"a deep scan starts", ScanState_DeepScanning, true},
      {"gone home again", ScanState_No, true},
      {"a new scan", ScanState_Scanning, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const int before = hub.GetScanState();
    const size_t mark = LogCapture::Mark();
    journal.clear();
    hub.SetScanState(s.state);
    EXPECT_EQ(hub.GetScanState(), s.accepted ? s.state : before);
    EXPECT_EQ(journal, s.accepted ? Journal{"window: state " + std::to_string(s.state)} : Journal{});
    const std::u16string refused = u"return where scan_state_ " + vq::text::from_utf8(std::to_string(before)) +
                                   u", state " + vq::text::from_utf8(std::to_string(s.state));
    EXPECT_EQ(LogCapture::Has(mark, u"GlobalStateManager::SetScanState", refused), !s.accepted);
  }
}

TEST(GlobalStateManager, ObserversAddedFirstHearFirst) {
  GlobalStateManager hub;
  Journal journal;
  Recorder a("a", &journal), b("b", &journal), c("c", &journal);
  a.RegisterEverywhere(hub, true);
  b.RegisterEverywhere(hub, true);
  c.RegisterEverywhere(hub, false);
  hub.NotifyViewRefresh();
  hub.NotifyThumbRefresh(5);
  EXPECT_EQ(journal, (Journal{"c: view", "a: view", "b: view", "c: thumb 5", "a: thumb 5", "b: thumb 5"}));
}

TEST(GlobalStateManager, AContextChangeResetsTheSortFirst) {
  GlobalStateManager hub;
  Journal journal;
  Recorder view("view", &journal);
  view.RegisterEverywhere(hub, true);
  hub.SetSortState(3);
  hub.SetContextFolder(0x10, 2, 0x20);
  EXPECT_EQ(journal, (Journal{"view: sort 0", "view: context 16,2,32,0"}));
  EXPECT_EQ(hub.GetSortState(), 0);

  journal.clear();
  hub.SetContextFolder(0x10, 2, 0x20);  // the same folder: nothing
  EXPECT_TRUE(journal.empty());

  hub.SetSortState(4);
  hub.SetContextType(3);
  EXPECT_EQ(journal, (Journal{"view: sort 0", "view: context 0,0,0,3"}));
  EXPECT_EQ(hub.GetSortState(), 0);
  EXPECT_EQ(hub.GetContextInfo().folder, (ScanItemComKey{0x10, 2, 0x20}));  // the folder stays
  EXPECT_EQ(hub.GetContextInfo().category, 3u);
  journal.clear();
  hub.SetContextType(3);
  EXPECT_TRUE(journal.empty());

  hub.ResetContextInfo();
  EXPECT_EQ(hub.GetContextInfo().folder, ScanItemComKey{});
  EXPECT_TRUE(journal.empty());  // silently
}

TEST(GlobalStateManager, ViewSettingsTellOnlyOfChanges) {
  GlobalStateManager hub;
  Journal journal;
  Recorder view("view", &journal);
  view.RegisterEverywhere(hub, true);
  hub.SetScanResultShowType(1);
  hub.SetScanResultShowType(1);
  hub.SetScanResultDisplayMode(1);
  hub.SetScanResultDisplayMode(1);
  hub.SetSortState(2);  // silently
  hub.NotifySortStateChanged(0);
  hub.ResetSortState();
  EXPECT_EQ(journal, (Journal{"view: show 1", "view: mode 1", "view: sort 0", "view: sort 1"}));
  EXPECT_EQ(hub.GetSortState(), 0);

  hub.SetLastShowType(1);
  hub.SetLastShowType(2);  // the search view is never returned to
  EXPECT_EQ(hub.GetLastShowType(), 1);
}

TEST(GlobalStateManager, PlainSettingsTellNobody) {
  GlobalStateManager hub;
  Journal journal;
  Recorder everyone("everyone", &journal);
  everyone.RegisterEverywhere(hub, true);
  hub.SetGoHome(false);
  hub.SetScanFinished(true);
  hub.SetRecvPathType(2);
  hub.SetDeepRecoveryMode(true);
  hub.SetSsdTrimOn(true);
  hub.SetSortState(4);
  EXPECT_FALSE(hub.IsGoHome());
  EXPECT_TRUE(hub.IsScanFinished());
  EXPECT_EQ(hub.GetRecvPathType(), 2);
  EXPECT_TRUE(hub.IsDeepRecoveryMode());
  EXPECT_TRUE(hub.IsSsdTrimOn());
  EXPECT_EQ(hub.GetSortState(), 4);
  EXPECT_TRUE(journal.empty());
}

TEST(GlobalStateManager, VolumeLettersAreKeptOnlyWhileAResultPageIsFed) {
  GlobalStateManager hub;
  const size_t mark = LogCapture::Mark();
  hub.SetOpenCtxVolume(0xA0, u'D');  // go home is set at first
  EXPECT_EQ(hub.GetOpenCtxVolume(0xA0), 0);
  EXPECT_TRUE(LogCapture::Has(mark, u"GlobalStateManager::SetOpenCtxVolume", u"go home click, so data give up"));
  hub.SetGoHome(false);
  hub.SetOpenCtxVolume(0xA0, u'D');
  hub.SetOpenCtxVolume(0xA0, u'E');
  hub.SetOpenCtxVolume(0xB0, u'1');
  EXPECT_EQ(hub.GetOpenCtxVolume(0xA0), u'E');
  EXPECT_EQ(hub.GetOpenCtxVolume(0xB0), u'1');
  hub.ClearOpenCtxVolumes();
  EXPECT_EQ(hub.GetOpenCtxVolume(0xA0), 0);
}

std::vector<vq::win::WParam> g_path_types;
vq::win::LResult record_path_type(vq::win::Hwnd h, uint32_t message, vq::win::WParam w, vq::win::LParam l) {
  if (message == WM_RECV_PATH_TYPE)
    g_path_types.push_back(w);
  return vq::win::def_window_proc(h, message, w, l);
}

TEST(GlobalStateManager, ThePathTypeGoesToThePreviewWindowWhenThereIsOne) {
  vq::win::HeadlessDesktop desktop;
  GlobalStateManager hub;
  g_path_types.clear();
  hub.PostRecvPathTypeToPreview(1);  // no previewer: dropped
  vq::win::register_class(vq::win::WndClass{0, record_path_type, {}, kPreviewWindowClass});
  vq::win::create_window_ex(0, kPreviewWindowClass, u"", 0, 0, 0, 10, 10, vq::win::Hwnd{}, 0, nullptr);
  hub.PostRecvPathTypeToPreview(2);
  desktop.pump_until_idle();
  EXPECT_EQ(g_path_types, std::vector<vq::win::WParam>{2});
}

}  // namespace
