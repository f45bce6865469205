// Tests only: stand-ins around the browser host's core.
//
// - StubEngineModule: the stub engine (libchrome.so of the test engine
//   folder beside the test binary), loaded through the checked engine-folder
//   load, with its ChromeShell and log.
// - ScriptedPump: the host's loop as a list of steps; the engine runs one
//   step per turn and delivers its queued notifications in between, then
//   ends when the steps are done.
// - RecordingConnection: a page-server connection that keeps every event a
//   view posts and can remove views.
// - RecordingProcessHandler: an owner of CChromeApp that records its calls.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loginservice/ipc/ipc_message.h"
#include "pagehost/chrome_app.h"
#include "pagehost/render_view.h"
#include "platform/folders/folders.h"
#include "platform/module/module.h"
#include "yybase/memory/ref_ptr.h"

namespace pagehost::testing {

class StubEngineModule {
 public:
  StubEngineModule()
      : module_(vq::platform::Module::load_from_folder(
            vq::platform::join_path(vq::platform::program_folder(), "testengine"), "chrome.dll")) {}
  bool Loaded() const { return module_.loaded(); }
  const std::string& Error() const { return module_.error(); }
  int32_t Run(ExternalShellApp* app, HostLoopPump* pump) const {
    auto shell = reinterpret_cast<ChromeShellFunction>(module_.symbol(kChromeShellExport));
    return shell ? shell(nullptr, app, pump) : -1;
  }
  std::string Log() const {
    auto text = reinterpret_cast<const char* (*)()>(module_.symbol("StubEngineLogText"));
    return text ? text() : "";
  }
  void ClearLog() const {
    if (auto clear = reinterpret_cast<void (*)()>(module_.symbol("StubEngineClearLog")))
      clear();
  }

 private:
  vq::platform::Module module_;
};

class ScriptedPump final : public HostLoopPump {
 public:
  explicit ScriptedPump(std::vector<std::function<void()>> steps, int32_t exit_code = 0)
      : steps_(std::move(steps)), exit_code_(exit_code) {}
  uint32_t GetWaitDescriptors(int32_t*, uint32_t) override { return 0; }
  int32_t GetWaitTimeout() override { return 0; }
  bool Dispatch(int32_t* exit_code) override {
    if (next_ == steps_.size()) {
      *exit_code = exit_code_;
      return true;
    }
    steps_[next_++]();
    return false;
  }

 private:
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  int32_t exit_code_;
};

// One received event, taken apart.
struct RecordedEvent {
  std::string name;
  Webarbor::Ipc::IpcMessage bytes;
};

class RecordingConnection final : public YY::Base::Memory::RefValue, public ViewConnection {
 public:
  YY::Base::Memory::RefValue* GetConnectionObject() override { return this; }
  YY::Base::HRESULT PostViewEvent(Webarbor::Ipc::IpcMessage message) override {
    events.push_back({std::string(Webarbor::Ipc::ParseIpcMessage(message).name), message});
    return 0;
  }
  void RemoveView(CRenderView* view) override {
    removed.push_back(view->GetViewId());
    views.erase(view->GetViewId());
  }
  // The names of the events since `from`.
  std::vector<std::string> NamesSince(size_t from = 0) const {
    std::vector<std::string> names;
    for (size_t i = from; i < events.size(); ++i)
      names.push_back(events[i].name);
    return names;
  }
  // A view request as the page server routes it: 0x80070490 for an id it
  // does not hold.
  YY::Base::HRESULT Request(uint32_t id, std::string_view name, const Webarbor::Ipc::IpcMessage& message) {
    auto found = views.find(id);
    if (found == views.end())
      return static_cast<YY::Base::HRESULT>(0x80070490);
    return found->second->HandlePipeRequest(name, Webarbor::Ipc::ParseIpcMessage(message).arguments);
  }

  std::vector<RecordedEvent> events;
  std::vector<uint32_t> removed;
  std::map<uint32_t, std::unique_ptr<CRenderView>> views;
};

class RecordingProcessHandler final : public IBrowserProcessHandler {
 public:
  int32_t OnContextReady(void*) override {
    calls.push_back("context-ready");
    return 7;
  }
  int64_t OnBrowserKeyMessage(uint64_t window, uint32_t message, uint64_t, int64_t) override {
    calls.push_back("key " + std::to_string(window) + " " + std::to_string(message));
    return 11;
  }
  int64_t OnBrowserDropFiles(uint64_t window, uint32_t message, uint64_t, int64_t) override {
    calls.push_back("drop " + std::to_string(window) + " " + std::to_string(message));
    return 12;
  }
  void OnGetCookieResult(const std::u16string& url, const std::u16string& cookies) override {
    cookie_results.push_back({url, cookies});
  }
  void OnGetCookieExResult(const std::u16string& url, const std::u16string& cookies) override {
    cookie_ex_results.push_back({url, cookies});
  }

  std::vector<std::string> calls;
  std::vector<std::pair<std::u16string, std::u16string>> cookie_results;
  std::vector<std::pair<std::u16string, std::u16string>> cookie_ex_results;
};

}  // namespace pagehost::testing
