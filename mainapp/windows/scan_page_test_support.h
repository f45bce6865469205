// The fixture of the scan page's tests: the main window of a start with the
// real engine behind it, the queues on their threads and message boxes
// answered as queued; fixture images mapped as drives through the device
// map. Every wait has a deadline and fails naming what it waited for.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/testing/fixtures.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/results/result_displays.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/scan_folder.h"
#include "platform/text/utf.h"

namespace vq::testing {

class ScanPageFixture : public MainWndFixture {
 protected:
  void SetUp() override {
    MainWndFixture::SetUp();
    KrLogicManager& bridge = KrLogicManager::GetInstance();
    ASSERT_EQ(bridge.InitKrLogic(), KrLogicManager::kEngineLoaded);
    bridge.SetScanRecordSink(&DataThreadManager::GetInstance());
    bridge.SetScanEventRelay(&ScanProgressRelay::GetInstance());
    GlobalStateManager& hub = GlobalStateManager::GetInstance();
    hub.SetScanState(ScanState_Scanning);
    hub.SetScanState(ScanState_Finish);
    hub.SetGoHome(true);
    hub.SetScanResultShowType(0);
    hub.SetDeepRecoveryMode(false);
    ThreadPool::StartAll();
    Start();
    answers_ = std::make_unique<BoxAnswerer>(session_.desktop());
  }
  void TearDown() override {
    // A scan still waiting for the deep-scan answer is told to stop.
    KrLogicManager& bridge = KrLogicManager::GetInstance();
    GlobalStateManager::GetInstance().SetGoHome(true);
    bridge.SetDeepScan(false);
    bridge.StopScan();
    bridge.SignalDeepScanDecision();
    if (MainWnd* wnd = Window())
      PumpUntil([wnd] { return wnd->AcceptsScanStart(); }, "the scan driver to return");
    ThreadPool::PostTask(ThreadSlot::Data, [] { DataThreadManager::GetInstance().DeleteAllData(false); });
    ThreadPool::StopAll();
    bridge.ResetScanFlags();
    bridge.SetScanRecordSink(nullptr);
    bridge.SetScanEventRelay(nullptr);
    answers_.reset();
    SetFolderPlaceLookupForTesting({});
    unsetenv("VQ_DEVICE_MAP");
    MainWndFixture::TearDown();
  }

  // Runs the UI thread (messages and queue 0) until `done`; fails naming
  // what it waited for after 60 seconds.
  bool PumpUntil(const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "timed out waiting for " << what;
        return false;
      }
      session_.desktop().pump_until_idle();
      ThreadPool::RunUiTasks(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The disk model's document, as its thread would send it.
  void SendDisks(std::string document) {
    document.push_back('\0');
    CopyDataStruct cds{COPYDATA_DISK_INFO, static_cast<uint32_t>(document.size()), document.data()};
    send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    session_.desktop().pump_until_idle();
  }
  // The by-type view's list rows on screen, by the name each shows.
  std::map<std::u16string, zuruva::IBox*> TypeRows() {
    std::map<std::u16string, zuruva::IBox*> rows;
    auto* type_box = dynamic_cast<zuruva::IBox*>(Control(u"file_type_result"));
    auto* list = type_box != nullptr
                     ? dynamic_cast<zuruva::IVirtualListBox*>(type_box->FindControl(u"file_list_container"))
                     : nullptr;
    if (list == nullptr || !list->IsVisible())
      return rows;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* row = dynamic_cast<zuruva::IBox*>(list->GetItemAt(i));
      if (row == nullptr || !row->IsVisible() || ControlRowIndex(row) < 0)
        continue;
      if (zuruva::ILabel* name = row->FindLabel(u"lb_name"); name != nullptr && name->GetText() != nullptr)
        rows[name->GetText()] = row;
    }
    return rows;
  }
  bool WaitForRow(const std::u16string& name) {
    return PumpUntil([&] { return TypeRows().count(name) != 0; },
                     ("the by-type row " + vq::text::to_utf8(name)).c_str());
  }
  void Map(const std::string& spec) { setenv("VQ_DEVICE_MAP", spec.c_str(), 1); }
  static std::string Image(const char* fixture) { return kr::testing::fixture_image(fixture); }

  void StartScan(int kind, const std::u16string& text) {
    vq::win::send_message(main_, WM_START_SCAN_WITH_PARAM, static_cast<vq::win::WParam>(kind),
                          reinterpret_cast<vq::win::LParam>(text.c_str()));
  }
  int State() const { return GlobalStateManager::GetInstance().GetScanState(); }
  bool WaitForState(int state) {
    return PumpUntil([this, state] { return State() == state; }, vq::text::to_utf8(ScanStateName(state)).c_str());
  }
  bool WaitForBoxes(size_t count) {
    return PumpUntil([this, count] { return answers_->seen().size() >= count; }, "a message box");
  }
  std::u16string Text(const char16_t* name) const {
    auto* label = dynamic_cast<zuruva::ILabel*>(Control(name));
    return label != nullptr ? std::u16string(label->GetText()) : u"<none>";
  }
  bool Visible(const char16_t* name) const {
    zuruva::IControl* control = Control(name);
    return control != nullptr && control->IsVisible();
  }
  bool Enabled(const char16_t* name) const {
    zuruva::IControl* control = Control(name);
    return control != nullptr && control->IsEnabled();
  }
  int Page(const char16_t* tab) const {
    auto* box = dynamic_cast<zuruva::ITabBox*>(Control(tab));
    return box != nullptr ? box->GetCurSel() : -2;
  }
  // The scan page built without a scan: a region text that is refused.
  void BuildPage() {
    StartScan(3, u"{\"disk\":0}");
    ASSERT_NE(Window()->GetScanPage(), nullptr);
    ShowScanPage();
  }
  // A read of the result model on its own thread.
  uint64_t OnData(const std::function<uint64_t(const DataThreadManager&)>& read) {
    uint64_t value = 0;
    bool done = false;
    ThreadPool::PostTask(ThreadSlot::Data, [&] {
      value = read(DataThreadManager::GetInstance());
      ThreadPool::PostTask(ThreadSlot::UI, [&] { done = true; });
    });
    PumpUntil([&] { return done; }, "a read on the DATA thread");
    return value;
  }
  uint64_t FilesCount() {
    return OnData([](const DataThreadManager& data) { return static_cast<uint64_t>(data.GetFilesCount()); });
  }
  uint64_t FilesSize() {
    return OnData([](const DataThreadManager& data) { return data.GetAllFilesSize(); });
  }

  std::unique_ptr<BoxAnswerer> answers_;
};

}  // namespace vq::testing
