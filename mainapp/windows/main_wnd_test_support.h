// The fixture of the main window's tests: the product skin on a headless
// desktop, the system probes and the process ending replaced, the update
// check going to the recording library, and the main window of a start made
// on demand; everything a start leaves behind is taken away afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/windows/create_main_window.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/notify_tips.h"
#include "mainapp/windows/process_end.h"
#include "mainapp/windows/system_probes.h"
#include "mainapp/windows/update_check.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/compiler/container_warnings.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/window/copy_data.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace vq::testing {

using namespace vq::win;

// The main window of a start, made on demand with the probes each test
// sets, and everything a start leaves behind taken away afterwards.
class MainWndFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    vq::testing::ClearWindowSettings();
    ResetTrimCheckForTesting();
    SetProcessEndForTesting([this](int code) { ends_.push_back(code); });
    SetUpdateLibraryForTesting("libUpdateAgentRecorder.so");
    SystemProbes probes;
    probes.physical_drives = [] { return std::vector<std::u16string>(); };
    SetSystemProbesForTesting(probes);
    VaultiqMainApp::GetInstance().SetArguments({u"/opt/Vaultiq/VaultiqMain", u"--from=startmenu"});
  }
  void TearDown() override {
    if (is_window(main_))
      destroy_window(main_);
    session_.desktop().pump_until_idle();
    VaultiqMainApp::GetInstance().SetMainHwnd(Hwnd{});
    VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"");
    MerrowManager::GetInstance().ResetForTesting();
    SetSystemProbesForTesting({});
    SetProcessEndForTesting({});
    SetUpdateLibraryForTesting("");
    vq::testing::ClearWindowSettings();
    unsetenv("XDG_RUNTIME_DIR");
  }
  void Start() {
    ASSERT_TRUE(createMainWindow());
    main_ = VaultiqMainApp::GetInstance().GetMainHwnd();
    ASSERT_TRUE(main_);
    session_.desktop().pump_until_idle();
  }
  MainWnd* Window() const {
    zuruva::IDispEvent* sink = nullptr;
    send_message(main_, zuruva::UIM_DISPEVENT, 0, reinterpret_cast<LParam>(&sink));
    return dynamic_cast<MainWnd*>(sink);
  }
  zuruva::IControl* Control(const char16_t* name) const { return vq::testing::FindWindowControl(main_, name); }
  void Click(const char16_t* name) {
    const std::optional<Point> at = vq::testing::ControlCenter(main_, name);
    ASSERT_TRUE(at) << "no visible control";
    session_.desktop().mouse_move(*at);
    session_.desktop().mouse_down(MouseButton::left, *at);
    session_.desktop().mouse_up(MouseButton::left, *at);
    session_.desktop().pump_until_idle();
  }
  // Left clicks at the middle of a control, `times` in a row, once what
  // is pending was laid out (rows that just arrived move).
  void ClickControl(zuruva::IControl* control, int times = 1) {
    ASSERT_NE(control, nullptr);
    session_.desktop().pump_until_idle();
    Rect r;
    control->GetPos(&r, true);
    Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_TRUE(client_to_screen(main_, &at));
    session_.desktop().mouse_move(at);
    for (int i = 0; i < times; ++i) {
      session_.desktop().mouse_down(MouseButton::left, at);
      session_.desktop().mouse_up(MouseButton::left, at);
    }
    session_.desktop().pump_until_idle();
  }
  void ShowScanPage() {
    auto* content = dynamic_cast<zuruva::ITabBox*>(Control(u"content"));
    ASSERT_NE(content, nullptr);
    content->SelectItem(u"scan");
    session_.desktop().pump_until_idle();
  }
  bool OverlayShown() const {
    zuruva::IControl* overlay = Control(u"main_loading_box");
    return overlay != nullptr && overlay->IsVisible();
  }
  void SendDiskDocument() {
    // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
    VQ_CONTAINER_WARNINGS_OFF
    const std::string document =
        R"({"disks":[{"id":"{D}","busType":11,"deviceType":7,"name":"","extents":[)"
        R"({"type":1,"offset":0,"size":20971520,"volumeId":"{00000000-0000-0000-0000-000000000000}"}]}],)"
        R"("volumes":[]})" +
        std::string(1, '\0');
    VQ_CONTAINER_WARNINGS_ON
    CopyDataStruct cds{COPYDATA_DISK_INFO, static_cast<uint32_t>(document.size()), document.data()};
    send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    session_.desktop().pump_until_idle();
  }
  // The texts of the toasts open now.
  std::vector<std::u16string> Toasts() const {
    std::vector<std::u16string> texts;
    for (const Hwnd toast : {find_window(kNotifyTipsWindowClass, nullptr)}) {
      if (auto* label = dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(toast, u"notify_tips_label")))
        texts.emplace_back(label->GetText());
    }
    return texts;
  }

  vq::platform::ScopedTempFolder temp_;
  vq::testing::ProductSkinSession session_;
  std::vector<int> ends_;
  Hwnd main_;
};

// Runs functions one after another, each from its own posted message, in
// whatever loop dispatches them (a tracked menu's, a box's): a step's input
// is handled before the next step runs.
class LoopSteps {
 public:
  LoopSteps() {
    // Each desktop starts the window layer afresh: the class is registered
    // again (a second registration on the same desktop changes nothing).
    register_class(WndClass{0, &LoopSteps::Proc, {}, u"TestLoopSteps"});
    hwnd_ = create_window_ex(0, u"TestLoopSteps", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
    if (!hwnd_)
      ADD_FAILURE() << "no window for the steps: they would never run";
    set_window_long_ptr(hwnd_, GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  }
  ~LoopSteps() { destroy_window(hwnd_); }
  void Run(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    post_message(hwnd_, WM_USER, 0, 0);
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  static LResult Proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
    auto* self = reinterpret_cast<LoopSteps*>(get_window_long_ptr(hwnd, GWL_USERDATA));
    if (message != WM_USER || self == nullptr || self->done())
      return def_window_proc(hwnd, message, wparam, lparam);
    const std::function<void()> step = self->steps_[self->next_++];
    step();
    if (!self->done())
      post_message(hwnd, WM_USER, 0, 0);
    return 0;
  }

  Hwnd hwnd_;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
};

}  // namespace vq::testing
