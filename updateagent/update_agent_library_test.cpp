// libUpdateAgent.so as its callers meet it: loaded by path, bound by name,
// its messages arriving at a window of the caller through the caller's
// window server; and the agent thread with the real network module.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "http/http_test_support.h"
#include "platform/folders/folders.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "updateagent/agent_runtime.h"
#include "updateagent/testing/cab_fixtures.h"
#include "updateagent/testing/fake_update_service.h"
#include "updateagent/update_agent_api.h"

namespace {

using namespace update_testing;
using vq::net::testing::HttpResponse;
using vq::text::from_utf8;

constexpr uint32_t kStageMessage = 0x400 + 33;
constexpr uintptr_t kCopyKind = 0x1402;
constexpr char16_t kRecordKey[] = u"Software\\Vaultiq\\LibraryTest";

std::vector<std::string> received;  // the test thread's window only
std::vector<std::string> copied;    // "dwData:bytes" of each WM_COPYDATA, likewise

vq::win::LResult CallerProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam) {
  if (message == kStageMessage) {
    received.push_back(std::to_string(lparam & 0xFFFF) + ":" + std::to_string(lparam >> 16));
    return 0;
  }
  if (message == vq::win::WM_COPYDATA) {
    const auto* data = reinterpret_cast<const vq::win::CopyDataStruct*>(lparam);
    copied.push_back(std::to_string(data->dw_data) + ":" +
                     std::string(static_cast<const char*>(data->lp_data), data->cb_data));
    // A copy arrives inside get_message, which then goes on waiting: a
    // posted message wakes the pumping test.
    vq::win::post_message(hwnd, kStageMessage + 1, 0, 0);
    return 1;
  }
  return vq::win::def_window_proc(hwnd, message, wparam, lparam);
}

void* Library() {
  static void* library =
      ::dlopen((vq::platform::program_folder() + "/libUpdateAgent.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  return library;
}

template <typename Fn>
Fn Bind(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(Library(), name));
}

class UpdateAgentLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.ok());
    ASSERT_TRUE(Library()) << ::dlerror();
    std::string error;
    ASSERT_TRUE(vq::win::serve_remote_windows(&error)) << error;
    static const bool registered = vq::win::register_class(vq::win::WndClass{0, &CallerProc, {}, u"LibCaller"});
    ASSERT_TRUE(registered);
    window_ = vq::win::create_window_ex(0, u"LibCaller", u"", 0, 0, 0, 0, 0, vq::win::HWND_MESSAGE, 0, nullptr);
    // What the agent hands a caller: stages (a task id, a stage value) and
    // the copy-data answer.
    ASSERT_TRUE(vq::win::set_remote_message_filter(
        window_, vq::win::RemoteMessageFilter{{{kStageMessage, vq::win::kRemoteAny32, vq::win::kRemoteAny32}},
                                              {vq::win::remote_only(kCopyKind)}}));
    received.clear();
    copied.clear();
  }
  void TearDown() override {
    vq::win::destroy_window(window_);
    vq::win::stop_serving_remote_windows();
  }
  bool Ended() const {
    return !received.empty() && (received.back() == "4:200" || received.back().find(":400") != std::string::npos);
  }

  FakeUpdateService service_;
  UpdateAgentHome home_{service_};
  vq::win::Hwnd window_;
};

TEST_F(UpdateAgentLibraryTest, TheFourteenExportsAreBoundByName) {
  for (const char* name : {"CheckUpdateWithAgent", "CheckUpdateWithAgentV1", "CheckUpdateWithAgentV2",
                           "CheckUpdateWithAgentUI", "CheckUpdateWithCallback", "CheckUpdateWithCopydata",
                           "CheckUpdateWithNoUI", "CheckBrzCoreUpdate", "CheckCabUpdate", "CheckBrzGreenCoreCabUpdate",
                           "ReportInstFinish", "ReportInstFinishSync", "CancelAllCallbackTasks", "CancelCallbackTask"})
    EXPECT_TRUE(::dlsym(Library(), name)) << name;
  EXPECT_FALSE(::dlsym(Library(), "_ZN15CabUpdateServer14CheckCabUpdateEN23update_interface_helper14UpdateTaskInfoE"));
}

TEST_F(UpdateAgentLibraryTest, ACabinetUpdateLandsUnderItsVersionFolderAndIsRecorded) {
  const std::string package =
      MakeSignedCabinet(home_.Path(""), "component.cab", {{"bin/tool", "#!/bin/sh\n"}, {"data.txt", "data"}});
  ASSERT_FALSE(package.empty());
  const std::string url = service_.ServeFile("component.cab", vq::platform::read_whole_file(package));
  service_.AnswerWith(1, FakeUpdateService::UpgradeInfo(url, "5.1.0", FileMd5(package)));
  const std::u16string folder = from_utf8(home_.Path("components"));
  const int id = Bind<decltype(&CheckCabUpdate)>("CheckCabUpdate")(
      u"Vaultiq", u"1.0", nullptr, u"component", u"5.0.0", nullptr, nullptr, u"x64", nullptr, 1, -1, window_,
      kStageMessage, folder.c_str(), 2, kRecordKey, u"ver", u"path");
  ASSERT_GE(id, 1000);
  vq::http_testing::PumpUntil([&] { return Ended(); });

  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), "1:200");
  EXPECT_EQ(received.back(), "4:200");
  EXPECT_NE(std::find(received.begin(), received.end(), "3:200"), received.end());
  EXPECT_EQ(vq::platform::read_whole_file(home_.Path("components/5.1.0/data.txt")), "data");
  std::u16string recorded;
  (void)vq::platform::SettingsStore::current_user().get_string(kRecordKey, u"path", &recorded);
  EXPECT_EQ(recorded, folder + u"/5.1.0");
  const auto requests = service_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].signature_ok);
  EXPECT_EQ(requests[0].data["plug_app_name"], "component");
  EXPECT_EQ(requests[0].data["plug_version"], "5.0.0");
}

TEST_F(UpdateAgentLibraryTest, TheOtherExportsAnswerAsTheirFlowsAllow) {
  auto check_cab = Bind<decltype(&CheckCabUpdate)>("CheckCabUpdate");
  EXPECT_EQ(check_cab(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, -1,
                      vq::win::Hwnd{}, 0, nullptr, 0, nullptr, nullptr, nullptr),
            0);
  EXPECT_FALSE(Bind<decltype(&CancelCallbackTask)>("CancelCallbackTask")(424242));
  EXPECT_TRUE(Bind<decltype(&CancelAllCallbackTasks)>("CancelAllCallbackTasks")());
  auto report = Bind<decltype(&ReportInstFinish)>("ReportInstFinish");
  auto report_sync = Bind<decltype(&ReportInstFinishSync)>("ReportInstFinishSync");
  EXPECT_TRUE(report(u"biz", u"sub", u"1.0", u"TID", u"later", u"from", u"ch", u"och", u"test"));
  EXPECT_TRUE(report_sync(u"biz", u"sub", u"1.0", u"TID", u"act", u"from", u"ch", u"och", u"test"));
  // The asynchronous one arrives in its own time.
  std::vector<vq::net::testing::HttpRequest> reports;
  for (int tries = 0; tries < 1000 && reports.size() < 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reports = service_.statistics_server().requests();
  }
  ASSERT_EQ(reports.size(), 2u);
  const auto action_is = [](const std::string& action) {
    return
        [action](const auto& request) { return request.target.find("&action=" + action + "&") != std::string::npos; };
  };
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(), action_is("later")), 1);
  const auto sync = std::find_if(reports.begin(), reports.end(), action_is("act"));
  ASSERT_NE(sync, reports.end());
  EXPECT_NE(sync->target.find("&channel=ch&ochannel=och&from=from&sub_biz=sub"), std::string::npos);
  // A report with nothing in it still goes (to the production host, which
  // is not reached here); the process waits for it at exit.
  EXPECT_TRUE(report(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// The executable flow's answers through the library: to a callable, and by
// WM_COPYDATA to a window of the caller's process.
TEST_F(UpdateAgentLibraryTest, ExecutableChecksDeliverTheAnswerToCallbackAndWindow) {
  Json::Value info;
  info["version"] = "5.1.0";
  service_.AnswerWith(1, info);
  const std::string styled = Json::StyledWriter().write(info);
  // The callable runs on the agent's thread.
  std::promise<std::string> result;
  const unsigned int id = Bind<decltype(&CheckUpdateWithCallback)>("CheckUpdateWithCallback")(
      u"Vaultiq", u"1.0", nullptr, u"cb-check", nullptr, nullptr, nullptr, nullptr, 1, -1, -1, -1,
      [&result](unsigned int task, const char16_t* text) {
        result.set_value(std::to_string(task) + ":" + (text ? vq::text::to_utf8(text) : "(null)"));
      },
      nullptr);
  ASSERT_GE(id, 1000u);
  std::future<std::string> delivered = result.get_future();
  ASSERT_EQ(delivered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(delivered.get(), std::to_string(id) + ":" + styled);

  ASSERT_TRUE(Bind<decltype(&CheckUpdateWithCopydata)>("CheckUpdateWithCopydata")(
      u"Vaultiq", u"1.0", nullptr, u"copy-check", nullptr, nullptr, nullptr, nullptr, 1, -1, -1, -1, window_, kCopyKind,
      nullptr));
  vq::http_testing::PumpUntil([&] { return !copied.empty(); });
  EXPECT_EQ(copied, std::vector<std::string>{"5122:" + styled + std::string(1, '\0')});
}

// The agent thread with the real network module: an international task
// whose service never answers usefully is tried without a pin, at each of
// the six pinned addresses in order, and once more without a pin.
TEST(UpdateAgentRuntimeTest, AnInternationalCabinetTaskMakesEightAttemptsInAll) {
  FakeUpdateService service;
  UpdateAgentHome home(service);
  ASSERT_TRUE(vq::http_testing::LoadNetworkLibrary());
  service.SetAnswer([](const UpdateRequest&) { return HttpResponse{503, "busy"}; });
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> stages;
  UpdateAgentRuntime agent([&](vq::win::Hwnd, uint32_t, vq::win::WParam, vq::win::LParam lparam) {
    std::lock_guard lock(mu);
    stages.push_back(std::to_string(lparam & 0xFFFF) + ":" + std::to_string(lparam >> 16));
    changed.notify_all();
    return true;
  });
  update_interface_helper::UpdateTaskInfo task;
  task.app_name = u"Vaultiq";
  task.plug_app_name = u"intl-" + from_utf8(std::to_string(::getpid()));
  task.international = true;
  task.caller_window = vq::win::Hwnd{1};
  task.caller_message = kStageMessage;
  task.package_kind = update_interface_helper::kPackageCab;
  const unsigned int id = agent.Call([&](UpdateAgentRuntime::Servers& s) { return s.cab.CheckCabUpdate(task); });
  ASSERT_GE(id, 1000u);
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return !stages.empty(); }));
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"1:400"}));
  std::vector<std::string> addresses;
  for (const UpdateRequest& request : service.Requests())
    addresses.push_back(request.http.local_address);
  EXPECT_EQ(addresses, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5",
                                                 "127.0.0.6", "127.0.0.7", "127.0.0.1"}));
}

}  // namespace
