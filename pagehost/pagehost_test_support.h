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
// - FakeEngineBrowser: an engine browser whose state the test sets.
// - RecordingHandler: a view handler that records every call as one line.
// - RecordingProcessHandler: an owner of CChromeApp that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pagehost/chrome_app.h"
#include "pagehost/render_view.h"
#include "pageipc/ipc_message.h"
#include "platform/folders/folders.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"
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
    if (mirror)
      mirror->push_back(events.back());
    return 0;
  }
  size_t WaitingBytes() const override { return waiting; }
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

  size_t waiting = 0;  // what WaitingBytes answers
  std::vector<RecordedEvent> events;
  std::vector<RecordedEvent>* mirror = nullptr;  // also receives every event; outlives the connection
  std::vector<uint32_t> removed;
  std::map<uint32_t, std::unique_ptr<CRenderView>> views;
};

// Records every handler call as one line.
class RecordingHandler final : public IChromeHandler {
 public:
  bool OnBeforePopup(CWebBrowser*, const std::u16string& url) override {
    Add("popup " + vq::text::to_utf8(url));
    return popup_answer;
  }
  void OnAfterCreated(CWebBrowser*) override { Add("created"); }
  void OnBeforeClose(CWebBrowser*) override { Add("closing"); }
  bool OnExternalCall(CWebBrowser*, const std::u16string& t1, const std::u16string& t2, const std::u16string& t3,
                      const std::u16string& t4, int32_t* flag, std::u16string* result) override {
    Add("external " + vq::text::to_utf8(t1) + "|" + vq::text::to_utf8(t2) + "|" + vq::text::to_utf8(t3) + "|" +
        vq::text::to_utf8(t4));
    *flag = 3;
    *result = t1 + u"!";
    return true;
  }
  void OnLoadingStateChange(CWebBrowser*, bool loading, bool back, bool forward) override {
    Add("state " + std::to_string(loading) + std::to_string(back) + std::to_string(forward));
  }
  void OnLoadEnd(CWebBrowser*, int32_t value) override { Add("load-end " + std::to_string(value)); }
  void OnLoadError(CWebBrowser*, int32_t code, const std::u16string& message, const std::u16string& url) override {
    Add("error " + std::to_string(code) + " " + vq::text::to_utf8(message) + " " + vq::text::to_utf8(url));
  }
  void OnMainFrameNavigated(CWebBrowser*, const std::u16string& url) override {
    Add("navigated " + vq::text::to_utf8(url));
  }
  void OnMainFrameLoadCompleted(CWebBrowser*, const std::u16string& t1, const std::u16string& t2, int32_t n1,
                                int32_t n2) override {
    Add("completed " + vq::text::to_utf8(t1) + " " + vq::text::to_utf8(t2) + " " + std::to_string(n1) + " " +
        std::to_string(n2));
  }
  void OnAddressChange(CWebBrowser*, const std::u16string& url) override { Add("address " + vq::text::to_utf8(url)); }
  void OnTitleChange(CWebBrowser*, const std::u16string& title) override { Add("title " + vq::text::to_utf8(title)); }
  void OnDownload(CWebBrowser*, const std::u16string& url) override { Add("download " + vq::text::to_utf8(url)); }
  void OnDragEnter(CWebBrowser*, const std::u16string& text) override { Add("drag " + vq::text::to_utf8(text)); }
  void OnOpenUrlForTab(CWebBrowser*, const std::u16string& url) override { Add("tab " + vq::text::to_utf8(url)); }
  void OnRenderGone(CWebBrowser*) override { Add("gone"); }
  void GetNewWindowActive(CWebBrowser*, int32_t* answer) override {
    Add("new-window-active");
    *answer = new_window_active;
  }

  void Add(const std::string& call) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
  }

  std::mutex mutex;
  std::vector<std::string> calls;
  bool popup_answer = false;
  int32_t new_window_active = 0;
};

// An engine browser whose state the test sets: it hands out buffers
// (command 15) while `give_buffers` holds and keeps the page answers.
class FakeEngineBrowser final : public EngineBrowser {
 public:
  void LoadUrl(const char16_t*) override {}
  EngineWindow* GetWindow() override { return nullptr; }
  void SetBounds(int32_t, int32_t, int32_t, int32_t) override {}
  void Close() override { ++closes; }
  void Reload() override {}
  uint32_t GetUrl(char* buffer, uint32_t limit) override {
    const size_t n = std::min<size_t>(url.size(), limit);
    std::copy_n(url.data(), n, buffer);
    return static_cast<uint32_t>(n);
  }
  uint32_t GetTitle(char16_t* buffer, uint32_t limit) override {
    const size_t n = std::min<size_t>(title.size(), limit);
    std::copy_n(title.data(), n, buffer);
    return static_cast<uint32_t>(n);
  }
  void GoBack() override {}
  void GoForward() override {}
  bool CanGoBack() override { return back; }
  bool CanGoForward() override { return forward; }
  void Show() override {}
  void Hide() override {}
  void RunScript(const char16_t*) override {}
  int32_t ExecuteCommand(int32_t code, void* record) override {
    if (code != kEngineAllocateBuffer || !give_buffers)
      return -1;
    auto* buffer = static_cast<BufferCommandRecord*>(record);
    buffers.emplace_back(buffer->size, '\0');
    buffer->data = buffers.back().data();
    return 0;
  }
  void AnswerPageRequest(int64_t id, int32_t result, const char*, const void* data, uint32_t size) override {
    answers.push_back({id, result, data ? std::string(static_cast<const char*>(data), size) : std::string()});
  }

  std::string url;
  std::u16string title;
  bool back = false;
  bool forward = false;
  int closes = 0;
  bool give_buffers = true;
  std::deque<std::string> buffers;
  struct Answer {
    int64_t id;
    int32_t result;
    std::string data;
  };
  std::vector<Answer> answers;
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

// A view host on the stub engine: views on a recording connection, made
// with the options given, and the engine run over a list of steps.
class StubEngineFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.Loaded()) << engine_.Error(); }

  CRenderView* AddView(uint32_t id, const std::u16string& options, bool create = true) {
    auto view = std::make_unique<CRenderView>(id, connection_.Get());
    view->SetOptions(std::make_shared<CChromeContext>(CChromeContext::Parse(options)));
    CRenderView* raw = view.get();
    connection_->views[id] = std::move(view);
    if (create) {
      EXPECT_EQ(raw->CreateBrowser(&app_), 0);
    }
    return raw;
  }
  int32_t Run(std::vector<std::function<void()>> steps, int32_t exit_code = 0) {
    ScriptedPump pump(std::move(steps), exit_code);
    engine_.ClearLog();
    return engine_.Run(&app_, &pump);
  }
  // The stub's log lines that start with `prefix`.
  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    const std::string log = engine_.Log();
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
      if (log.compare(start, prefix.size(), prefix) == 0)
        lines.push_back(log.substr(start, end - start));
    }
    return lines;
  }

  StubEngineModule engine_;
  RecordingProcessHandler owner_;
  CChromeApp app_{&owner_, {vq::platform::SettingsStore("/nonexistent"), [] { return int64_t{0}; }}};
  YY::Base::Memory::RefPtr<RecordingConnection> connection_ = YY::Base::Memory::MakeRefPtr<RecordingConnection>();
};

}  // namespace pagehost::testing
