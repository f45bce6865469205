// Tests only: the result views on the product skin. ResultHost is a main
// window built from the real layout with the scan page shown, whose sink
// (the binder of the views) is the test's; ScannedImage runs the real engine
// over a fixture image into the result model with the task queues running
// (the test's thread is the UI thread) and empties the model afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/testing/fixtures.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_window_test_support.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/clock/wait_deadline_test_support.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva.h"
#include "zuruva/core/control_base.h"

namespace vq::testing {

class ResultHost : public zuruva::tinywin {
 public:
  explicit ResultHost(vq::win::HeadlessDesktop& desktop) : desktop_(desktop) {
    const vq::win::Rect place{40, 40, 1240, 760};
    hwnd_ =
        zuruva::CreateWindowFromXml(u"xml/MainWnd", u"MainWnd.xml", this, vq::win::Hwnd{}, u"", 0x06CF0000, 0, &place);
    vq::win::show_window(hwnd_, vq::win::SW_SHOW);
    if (auto* content = dynamic_cast<zuruva::ITabBox*>(FindWindowControl(hwnd_, u"content")))
      content->SelectItem(u"scan");
    container_ = dynamic_cast<zuruva::IBox*>(FindWindowControl(hwnd_, u"scan_show_container"));
    Settle();
  }
  ~ResultHost() override {
    if (vq::win::is_window(hwnd_))
      vq::win::destroy_window(hwnd_);
    desktop_.pump_until_idle();
  }
  vq::win::Hwnd hwnd() const { return hwnd_; }
  zuruva::IBox* container() const { return container_; }

  // Messages, layout and paint, and the UI queue, until nothing is due.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      ThreadPool::RunUiTasks(50);
      desktop_.advance(std::chrono::milliseconds(20));
      PumpUntilIdle();
    }
  }
  // Settles until `done`, failing after a few seconds naming `what`.
  void SettleUntil(const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "waited in vain for " << what;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Settle();
    }
    Settle();
  }
  // A left click at the middle of a visible control.
  void Click(zuruva::IControl* control, bool twice = false) {
    auto* base = dynamic_cast<zuruva::ControlBase*>(control);
    ASSERT_NE(base, nullptr);
    const vq::win::Rect r = base->GetScrolledPos();
    vq::win::Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    (void)vq::win::client_to_screen(hwnd_, &at);
    desktop_.mouse_move(at);
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      desktop_.mouse_down(vq::win::MouseButton::left, at);
      desktop_.mouse_up(vq::win::MouseButton::left, at);
    }
    Settle();
  }
  void Key(uint32_t vk) {
    desktop_.key_down(vk);
    desktop_.key_up(vk);
    Settle();
  }

 private:
  // The desktop's pump until idle, failing at a deadline instead of going on
  // with a window that never gets there (a paint that asks for paint again).
  void PumpUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + vq::platform::testing::kWaitDeadline;
    bool late = false;
    vq::win::MessageLoop{}.run_until([&](const vq::win::Msg* handled) {
      if (handled == nullptr) {
        vq::win::Msg next;
        return !vq::win::peek_message(&next, vq::win::Hwnd{}, 0, 0, vq::win::PM_NOREMOVE);
      }
      late = std::chrono::steady_clock::now() > deadline;
      return late;
    });
    if (late)
      ADD_FAILURE() << "the window was still busy after " << vq::platform::testing::kWaitDeadline.count() << " s";
  }

  vq::win::HeadlessDesktop& desktop_;
  zuruva::IBox* container_ = nullptr;
};

// The fixture image mapped as drive C, scanned once (no deep scan) into
// DataThreadManager with the queues running.
class ScannedImage {
 public:
  // A fixture's name ("fat/fat32"), or an image's absolute path.
  explicit ScannedImage(const std::string& fixture) {
    const std::string image = fixture.rfind('/', 0) == 0 ? fixture : kr::testing::fixture_image(fixture);
    setenv("VQ_DEVICE_MAP", ("C=" + image).c_str(), 1);
    KrLogicManager& bridge = KrLogicManager::GetInstance();
    ok_ = bridge.InitKrLogic() == KrLogicManager::kEngineLoaded;
    bridge.SetScanRecordSink(&DataThreadManager::GetInstance());
    bridge.SetScanEventRelay(&ScanProgressRelay::GetInstance());
    window_.on_state = [](int state) {
      if (state == ScanState_ScanFinish)
        AnswerDeepScan(false);
    };
    GlobalStateManager::GetInstance().SetGoHome(false);
    ThreadPool::StartAll();
    if (!ok_)
      return;
    int result = -1;
    ThreadPool::PostTask(ThreadSlot::Scan, [&result, &bridge] {
      result = bridge.ScanRecvWithVolume(u"C:\\");
      Done();
    });
    window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
    ok_ = result == KrLogicManager::kPathScanDone;
  }
  ~ScannedImage() {
    ThreadPool::PostTask(ThreadSlot::Data, [] {
      DataThreadManager::GetInstance().DeleteAllData(false);
      Done();
    });
    window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
    ThreadPool::StopAll();
    KrLogicManager::GetInstance().SetScanRecordSink(nullptr);
    KrLogicManager::GetInstance().SetScanEventRelay(nullptr);
    GlobalStateManager::GetInstance().SetGoHome(true);
    unsetenv("VQ_DEVICE_MAP");
  }
  bool ok() const { return ok_; }

 private:
  // Behind everything the scan posted to DATA, a note to the test window.
  static void Done() {
    const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
    ThreadPool::PostTask(ThreadSlot::Data, [main] { vq::win::post_message(main, WM_APP_SCAN_TEST_DONE, 0, 0); });
  }
  ScanTestMainWindow window_;
  bool ok_ = false;
};

}  // namespace vq::testing
