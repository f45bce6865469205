#include "mainapp/scancore/kr_controller.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using namespace vq::win;

TEST(KrController, PauseAndResumeAnswerWhatTheyChanged) {
  KrController c;
  EXPECT_FALSE(c.is_paused());
  EXPECT_FALSE(c.resume());  // running: nothing to resume
  EXPECT_TRUE(c.pause());
  EXPECT_TRUE(c.is_paused());
  EXPECT_TRUE(c.pause());  // paused already: still paused
  EXPECT_TRUE(c.resume());
  EXPECT_FALSE(c.is_paused());
  EXPECT_FALSE(c.is_cancelled());
}

TEST(KrController, CancelAndClearNeverBlockAndClearMakesItUsableAgain) {
  KrController c;
  c.pause();
  c.cancel();  // while paused: returns at once
  EXPECT_TRUE(c.is_paused());
  c.resume();
  EXPECT_TRUE(c.is_cancelled());
  c.clear_cancel();
  EXPECT_FALSE(c.is_cancelled());
}

TEST(KrController, APausedPollWaitsUntilResumed) {
  KrController c;
  c.pause();
  bool cancelled_seen = true;
  std::thread engine([&] { cancelled_seen = c.is_cancelled(); });
  c.resume();
  engine.join();
  EXPECT_FALSE(cancelled_seen);  // woken by the resume, not a stop
}

// The main window stand-in for these tests: records the states it is told.
std::vector<WParam> g_states;
LResult record_states(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_SCAN_STATE_CHANGED)
    g_states.push_back(wparam);
  return def_window_proc(hwnd, message, wparam, lparam);
}

TEST(KrController, OnlyAStartedControllerReportsAStoppedScan) {
  HeadlessDesktop desktop;
  register_class(WndClass{0, record_states, {}, u"StateRecorder"});
  const Hwnd main = create_window_ex(0, u"StateRecorder", u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  VaultiqMainApp::GetInstance().SetMainHwnd(main);
  g_states.clear();

  KrController recovery;
  recovery.notify();
  desktop.pump_until_idle();
  EXPECT_TRUE(g_states.empty());

  KrController scan;
  scan.mark_started();
  scan.notify();
  desktop.pump_until_idle();
  EXPECT_EQ(g_states, std::vector<WParam>{7});
  VaultiqMainApp::GetInstance().SetMainHwnd(Hwnd{});
}

}  // namespace
