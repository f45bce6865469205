// Tests only: the browser-host client against PageHost64 on the stub engine
// and against stand-in hosts (testing/fake_page_host.cpp), each test with a
// private set of user folders (runtime, cache, configuration, data) that the
// hosts it starts inherit, under a manual clock pumped by hand.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "loginservice/webview/web_view.h"
#include "loginservice/webview/web_view_manger.h"
#include "pageipc/ipc_message.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/process_finder.h"
#include "platform/text/utf.h"
#include "yybase/threading/thread_runner_fixture.h"

namespace Webarbor::testing {

using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;

inline std::string BuiltProgram(const std::string& relative) {
  return vq::platform::join_path(vq::platform::program_folder(), relative);
}
inline std::string PageHostProgram() { return BuiltProgram("Utils/cef/PageHost64"); }
inline std::string StubEngineFolder() { return BuiltProgram("testengine"); }
// The stand-in host stamped 11.2.1.1051, and its copies stamped older.
inline std::string FakeHostProgram(const std::string& suffix = "") {
  return BuiltProgram("webview_fake_host" + suffix);
}

// Records what the manager hands its views, in order.
class RecordingDelegate final : public WebViewDelegate {
 public:
  void OnViewCreated(WebView* view) override { Add("created", view); }
  void OnViewReady(WebView* view) override { Add("ready", view); }
  void OnViewDetached(WebView* view) override { Add("detached", view); }
  void OnViewClosed(WebView* view) override { Add("closed", view); }
  void OnViewScaleChanged(WebView* view) override { Add("scale", view); }
  void OnViewRestored(WebView* view) override { Add("restored", view); }
  bool OnIpcMessage(WebView* view, const Ipc::IpcReceivedMessage& message, HRESULT& result) override {
    Add(std::string(message.name), view);
    if (message.name == handles_) {
      result = 0;
      return true;
    }
    return false;
  }

  int Count(const std::string& event) const {
    int n = 0;
    for (const std::string& e : events)
      n += e.starts_with(event + " ") ? 1 : 0;
    return n;
  }
  // An event name the delegate says it handled.
  void Handle(std::string name) { handles_ = std::move(name); }

  std::vector<std::string> events;  // "<event> <view id>"

 private:
  void Add(const std::string& event, WebView* view) {
    events.push_back(event + " " + std::to_string(view->GetViewId()));
  }
  std::string handles_;
};

// A manager that keeps a copy of every message its views and queries send.
class RecordingManager final : public WebViewManger {
 public:
  HRESULT SendIpcMessage(Ipc::IpcMessage message) override {
    sent.push_back(message);
    return WebViewManger::SendIpcMessage(std::move(message));
  }
  std::vector<std::string> SentNames() const {
    std::vector<std::string> names;
    for (const Ipc::IpcMessage& m : sent)
      names.emplace_back(Ipc::ParseIpcMessage(m).name);
    return names;
  }
  std::vector<Ipc::IpcMessage> sent;
};

// A message as the host would send it, for feeding OnIpcMessage directly.
inline Ipc::IpcReceivedMessage Received(const Ipc::IpcMessage& message) {
  const Ipc::IpcParsedMessage parsed = Ipc::ParseIpcMessage(message);
  return Ipc::IpcReceivedMessage{message, parsed.name, parsed.arguments, parsed.request_id};
}

class WebViewHostTest : public YY::Base::Threading::testing::ThreadRunnerFixture {
 protected:
  void SetUp() override {
    ThreadRunnerFixture::SetUp();
    env_.set("XDG_RUNTIME_DIR", temp_.path().c_str());
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      env_.set(name, (temp_ / name).c_str());
    env_.set("VQ_STUB_ENGINE_LOG", StubLogPath().c_str());
    env_.set("VQ_FAKE_HOST_RECORD", RecordPath().c_str());
    env_.set("VQ_FAKE_HOST_MODE", nullptr);
  }
  void TearDown() override {
    for (const RefPtr<WebViewManger>& manager : managers_)
      manager->Uninitialize();
    managers_.clear();
    KillOurProcesses();
    ThreadRunnerFixture::TearDown();
  }

  std::string StubLogPath() const { return temp_ / "stub-engine.log"; }
  std::string RecordPath() const { return temp_ / "fake-host-starts"; }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The stand-in's starts: each one's arguments after its pid.
  std::vector<std::vector<std::string>> FakeHostStarts() const {
    std::vector<std::vector<std::string>> starts;
    std::stringstream lines(ReadFile(RecordPath()));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::stringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');)
        fields.push_back(field);
      starts.push_back(fields);
    }
    return starts;
  }

  // Options for a host program: its version read from it, the stub engine,
  // a short client wait.
  static std::unique_ptr<WebViewMangerOptions> Options(const std::string& host, std::u16string client) {
    auto options = std::make_unique<WebViewMangerOptions>();
    options->host_path = vq::text::from_utf8(host);
    options->host_version = ReadHostVersion(options->host_path);
    options->client_name = std::move(client);
    options->engine_path = vq::text::from_utf8(StubEngineFolder());
    options->client_wait = 1;
    return options;
  }
  // A manager taken down (Uninitialize) at the end of the test.
  template <class M = WebViewManger>
  RefPtr<M> Start(std::unique_ptr<WebViewMangerOptions> options, HRESULT* result = nullptr) {
    RefPtr<M> manager = MakeRefPtr<M>();
    const HRESULT hr = manager->Initialize(std::move(options));
    if (result)
      *result = hr;
    else
      EXPECT_EQ(hr, 0);
    manager->error_callback = [this](HRESULT hr) { errors.push_back(hr); };
    managers_.push_back(manager);
    return manager;
  }

  // Pumps, moving the manual clock by `step` each round (the hosts run in
  // real time: each round also gives them a little); fails after
  // wait_limit_ of real time, naming the waiting line.
  bool WaitFor(const std::function<bool()>& done, int64_t step_ms = 100,
               const std::source_location& where = std::source_location::current()) {
    const auto give_up = std::chrono::steady_clock::now() + wait_limit_;
    for (;;) {
      Pump();
      if (done())
        return true;
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "waited in vain";
        return false;
      }
      ::poll(nullptr, 0, 20);
      Advance(step_ms);
    }
  }

  // Processes of this user whose environment names this test's runtime
  // folder, optionally only those running `program`.
  std::set<int> OurProcesses(const std::string& program = "") const {
    std::set<int> found;
    const std::string marker = "XDG_RUNTIME_DIR=" + temp_.path();
    DIR* proc = ::opendir("/proc");
    if (!proc)
      return found;
    while (const dirent* entry = ::readdir(proc)) {
      const int pid = std::atoi(entry->d_name);
      if (pid <= 0 || pid == ::getpid())
        continue;
      const std::string environment = ReadFile("/proc/" + std::to_string(pid) + "/environ");
      if (environment.find(marker + '\0') == std::string::npos && !environment.ends_with(marker))
        continue;
      if (!program.empty() && !vq::platform::is_same_path(vq::platform::process_image_path(pid), program))
        continue;
      found.insert(pid);
    }
    ::closedir(proc);
    return found;
  }
  void KillOurProcesses() const {
    for (int pid : OurProcesses())
      ::kill(pid, SIGKILL);
  }
  static bool Gone(int pid) { return ::kill(pid, 0) != 0 || vq::platform::process_image_path(pid).empty(); }

  vq::platform::ScopedTempFolder temp_;
  vq::platform::ScopedEnv env_;
  std::vector<RefPtr<WebViewManger>> managers_;
  std::vector<HRESULT> errors;  // the error callbacks' codes
  std::chrono::seconds wait_limit_{20};
};

}  // namespace Webarbor::testing
