// A stand-in for the browser engine: see stub_engine.h.
#include "pagehost/testengine/stub_engine.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pagehost/chrome_shell.h"
#include "pagehost/cookie_text.h"
#include "platform/text/utf.h"

namespace {

std::string Utf8(const char16_t* text) { return text ? vq::text::to_utf8(text) : std::string(); }

std::string Hex(const void* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const auto b = static_cast<const unsigned char*>(bytes)[i];
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Comma-separated integers.
std::vector<long long> Numbers(const std::string& text) {
  std::vector<long long> numbers;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');)
    numbers.push_back(std::atoll(part.c_str()));
  return numbers;
}

// A zero-terminated field of a record, never read past its size.
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

class StubEngine;
StubEngine& Engine();

// The engine's thread writes the log while the test's thread reads it.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

std::string& LogText() {
  static std::string text;
  return text;
}

void Log(const std::string& line) {
  std::lock_guard<std::mutex> hold(LogLock());
  LogText() += line + "\n";
  if (const char* path = std::getenv(kStubEngineLogVariable); path && *path)
    std::ofstream(path, std::ios::app) << line << "\n";
}

// The host part of an address: "scheme://host[:port]/path" gives host.
std::string HostOf(const std::string& address) {
  const size_t start = address.find("://");
  if (start == std::string::npos)
    return {};
  const std::string rest = address.substr(start + 3);
  return rest.substr(0, rest.find_first_of(":/?#"));
}

class StubWindow final : public EngineWindow {
 public:
  StubWindow(int id, uint64_t parent) : id_(id), parent_(parent) {}
  uint64_t GetHandle() override { return 0x1000 + id_; }
  uint64_t GetParent() override { return parent_; }
  void SetParent(uint64_t parent) override {
    Record("set-parent", std::to_string(parent));
    parent_ = parent;
  }
  bool IsVisible() override { return visible_; }
  void ShowWindow(int32_t command) override {
    Record("show-window", std::to_string(command));
    visible_ = command != 0;
  }
  void SetPosition(uint64_t after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) override {
    Record("position", std::to_string(after) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                           std::to_string(cx) + " " + std::to_string(cy) + " flags=" + std::to_string(flags));
  }
  void SetFocus() override { Record("focus", ""); }
  void PostMessage(uint32_t message, uint64_t wparam, int64_t lparam) override {
    Record("post", std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
  }
  void SetTitle(const char16_t* text) override { Record("title", Utf8(text)); }
  void SetAcceptFiles(bool accept) override { Record("accept-files", std::to_string(accept)); }
  void SetActivationRefused(bool refused) override { Record("refuse-activation", std::to_string(refused)); }
  void SetMessageHandler(EngineWindowHandler* handler) override {
    Record("message-handler", handler ? "set" : "removed");
    handler_ = handler;
  }
  EngineWindowHandler* handler() const { return handler_; }
  void SetVisible(bool visible) { visible_ = visible; }

 private:
  void Record(const char* operation, const std::string& values) {
    Log("window id=" + std::to_string(id_) + " " + operation + (values.empty() ? "" : " " + values));
  }

  const int id_;
  uint64_t parent_;
  bool visible_ = false;
  EngineWindowHandler* handler_ = nullptr;
};

class StubBrowser final : public EngineBrowser {
 public:
  StubBrowser(int id, ShellWebBrowserEvent* sink, uint64_t parent) : id_(id), sink_(sink), window_(id, parent) {}

  void LoadUrl(const char16_t* url) override;
  EngineWindow* GetWindow() override { return closed_ ? nullptr : &window_; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {
    Record("bounds " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) + " " +
           std::to_string(height));
  }
  void Close() override;
  void Reload() override {
    Record("reload");
    if (index_ >= 0)
      Navigate(history_[index_]);
  }
  uint32_t GetUrl(char* buffer, uint32_t limit) override {
    const std::string url = index_ >= 0 ? history_[index_] : std::string();
    const size_t n = std::min<size_t>(url.size(), limit);
    std::copy_n(url.data(), n, buffer);
    return static_cast<uint32_t>(n);
  }
  uint32_t GetTitle(char16_t* buffer, uint32_t limit) override {
    const std::u16string title = index_ >= 0 ? u"Stub page" : u"";
    const size_t n = std::min<size_t>(title.size(), limit);
    std::copy_n(title.data(), n, buffer);
    return static_cast<uint32_t>(n);
  }
  void GoBack() override {
    Record("back");
    if (CanGoBack())
      Navigate(history_[--index_]);
  }
  void GoForward() override {
    Record("forward");
    if (CanGoForward())
      Navigate(history_[++index_]);
  }
  bool CanGoBack() override { return index_ > 0; }
  bool CanGoForward() override { return index_ >= 0 && static_cast<size_t>(index_) + 1 < history_.size(); }
  void Show() override {
    Record("show");
    window_.SetVisible(true);
  }
  void Hide() override {
    Record("hide");
    window_.SetVisible(false);
  }
  void RunScript(const char16_t* script) override { Script(-1, Utf8(script)); }
  int32_t ExecuteCommand(int32_t code, void* record) override;
  void AnswerPageRequest(int64_t request_id, int32_t result, const char*, const void* data, uint32_t size) override {
    Log("page-answer id=" + std::to_string(id_) + " request=" + std::to_string(request_id) + " result=" +
        std::to_string(result) + " size=" + std::to_string(size) + " data=" + (data ? Hex(data, size) : ""));
  }

  void Event(int32_t code, const std::string& text1, const std::string& text2 = {}, int32_t a = 0, int32_t b = 0);
  void Created();

 private:
  void Record(const std::string& what) { Log("browser id=" + std::to_string(id_) + " " + what); }
  void Navigate(const std::string& url);
  void Script(int flag, const std::string& text);

  const int id_;
  ShellWebBrowserEvent* const sink_;
  StubWindow window_;
  std::vector<std::string> history_;
  int index_ = -1;
  bool closed_ = false;
  std::vector<std::unique_ptr<char[]>> buffers_;
};

struct Cookie {
  std::string host, name, value, path;
  bool secure = false, http_only = false;
};

class StubEngine final : public EngineHostObject {
 public:
  int32_t CreateBrowser(ShellWebBrowserEvent* sink, uint64_t parent, const char16_t* url, bool transparent,
                        bool with_window) override {
    const int id = static_cast<int>(browsers_.size()) + 1;
    Log("create id=" + std::to_string(id) + " parent=" + std::to_string(parent) +
        " transparent=" + std::to_string(transparent) + " window=" + std::to_string(with_window) + " url=" + Utf8(url));
    browsers_.push_back(std::make_unique<StubBrowser>(id, sink, parent));
    StubBrowser* browser = browsers_.back().get();
    const std::u16string first = url ? url : u"";
    Post([browser, first] {
      browser->Created();
      if (!first.empty())
        browser->LoadUrl(first.c_str());
    });
    return 0;
  }
  int32_t ExecuteCommand(int32_t code, void* record) override;

  void Post(std::function<void()> task) { pending_.push_back(std::move(task)); }
  bool RunPending() {
    const bool any = !pending_.empty();
    while (!pending_.empty()) {
      std::function<void()> task = std::move(pending_.front());
      pending_.pop_front();
      task();
    }
    return any;
  }
  int32_t Run(ExternalShellApp* app, HostLoopPump* pump);
  int64_t NextRequestId() { return ++last_request_; }
  void FilterWindowMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
    if (app_)
      Log("filter message=" + std::to_string(message) +
          " result=" + std::to_string(app_->FilterWindowMessage(window, message, wparam, lparam)));
  }

 private:
  void SetCookie(Cookie cookie);
  void AnswerCookies(int32_t event, const std::string& address, const std::string& name);

  ExternalShellApp* app_ = nullptr;
  std::deque<std::function<void()>> pending_;
  std::vector<std::unique_ptr<StubBrowser>> browsers_;
  std::map<std::string, Cookie> cookies_;  // by host and name
  int64_t last_request_ = 0;
};

StubEngine& Engine() {
  static StubEngine engine;
  return engine;
}

void StubBrowser::Event(int32_t code, const std::string& text1, const std::string& text2, int32_t a, int32_t b) {
  const std::u16string t1 = vq::text::from_utf8(text1), t2 = vq::text::from_utf8(text2);
  int32_t answer = -1;
  sink_->OnBrowserEvent(code, t1.c_str(), t2.c_str(), a, b, &answer);
  if (answer != -1)
    Log("answer id=" + std::to_string(id_) + " event=" + std::to_string(code) + " value=" + std::to_string(answer));
}

void StubBrowser::Created() {
  sink_->SetEngineBrowser(this);
  Event(22, "");
}

void StubBrowser::LoadUrl(const char16_t* url) {
  const std::string text = Utf8(url);
  Record("load url=" + text);
  if (text.starts_with("stub:")) {
    Engine().Post([this, text] { Navigate(text); });
    return;
  }
  history_.resize(static_cast<size_t>(index_) + 1);
  history_.push_back(text);
  ++index_;
  Engine().Post([this, text] { Navigate(text); });
}

void StubBrowser::Navigate(const std::string& url) {
  if (closed_)
    return;
  if (url.starts_with("stub:fail?code=")) {
    const int code = std::atoi(url.c_str() + 15);
    Event(5, "");
    Event(4, url, "", 1, code);
    Event(34, url, "stub failure", 0, code);
    Event(6, "");
  } else if (url == "stub:crash") {
    Event(31, "");
  } else if (url == "stub:hang") {
    Log("hang id=" + std::to_string(id_));
    for (;;)
      ::poll(nullptr, 0, -1);
  } else if (url.starts_with("stub:popup?url=")) {
    Event(15, url.substr(15));
  } else {
    Event(5, "");
    Event(1, url, "", 1);
    Event(6, "");
    Event(9, "");
    Event(27, url, "Stub page", 200, 0);
  }
}

void StubBrowser::Close() {
  Record("close");
  Engine().Post([this] {
    if (closed_)
      return;
    closed_ = true;
    Event(26, "");
  });
}

// The four texts of "stub.call(t1,t2,t3,t4)": split at the commas outside
// brackets, braces and quoted strings, so a text may be a JSON array.
std::vector<std::string> CallTexts(const std::string& call) {
  std::vector<std::string> parts(1);
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < call.size(); ++i) {
    const char c = call[i];
    if (quoted) {
      if (c == '\\' && i + 1 < call.size()) {
        parts.back() += c;
        parts.back() += call[++i];
        continue;
      }
      if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0 && parts.size() < 4) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  parts.resize(4);
  return parts;
}

void StubBrowser::Script(int flag, const std::string& text) {
  Log("script id=" + std::to_string(id_) + " flag=" + std::to_string(flag) + " text=" + text);
  const auto inner = [&](const char* prefix) -> std::optional<std::string> {
    const std::string p = prefix;
    if (!text.starts_with(p) || !text.ends_with(")"))
      return std::nullopt;
    return text.substr(p.size(), text.size() - p.size() - 1);
  };
  if (auto call = inner("stub.call(")) {
    const std::vector<std::string> parts = CallTexts(*call);
    Engine().Post([this, parts] {
      int32_t flag_out = -1;
      const char* result =
          sink_->OnExternalCall(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str(), &flag_out);
      Log("external id=" + std::to_string(id_) + " result=" + (result ? result : "") +
          " flag=" + std::to_string(flag_out));
    });
  } else if (auto repeated = inner("stub.calls(")) {
    // "stub.calls(N,t1,t2,t3,t4)": N external calls in a row, as a page's
    // loop makes them; only the count is logged.
    const size_t comma = repeated->find(',');
    const long count = comma == std::string::npos ? 0 : std::atol(repeated->substr(0, comma).c_str());
    const std::vector<std::string> parts = CallTexts(repeated->substr(comma + 1));
    Engine().Post([this, parts, count] {
      for (long i = 0; i < count; ++i) {
        int32_t flag_out = -1;
        sink_->OnExternalCall(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str(), &flag_out);
      }
      Log("external-calls id=" + std::to_string(id_) + " count=" + std::to_string(count));
    });
  } else if (auto values = inner("stub.window(")) {
    // A window message to the host's handler: "message,wparam,lparam".
    const std::vector<long long> v = Numbers(*values);
    Engine().Post([this, v] {
      EngineWindowHandler* handler = window_.handler();
      const bool handled = handler && v.size() == 3 &&
                           handler->OnWindowMessage(static_cast<uint32_t>(v[0]), static_cast<uint64_t>(v[1]), v[2]);
      Log("window-message id=" + std::to_string(id_) + " handled=" + std::to_string(handled));
    });
  } else if (auto values = inner("stub.key(")) {
    // A key message through the application: "message,key,lparam".
    const std::vector<long long> v = Numbers(*values);
    Engine().Post([this, v] {
      if (v.size() == 3)
        Engine().FilterWindowMessage(window_.GetHandle(), static_cast<uint32_t>(v[0]), static_cast<uint64_t>(v[1]),
                                     v[2]);
    });
  } else if (auto drop = inner("stub.drop(")) {
    // Dropped files: "x,y,scale,name|name...".
    std::vector<std::string> parts;
    std::stringstream in(*drop);
    for (std::string part; std::getline(in, part, ',');)
      parts.push_back(part);
    Engine().Post([this, parts] {
      if (parts.size() != 4)
        return;
      std::vector<std::u16string> names;
      std::stringstream list(parts[3]);
      for (std::string name; std::getline(list, name, '|');)
        names.push_back(vq::text::from_utf8(name));
      std::vector<const char16_t*> pointers;
      pointers.reserve(names.size());
      for (const std::u16string& name : names)
        pointers.push_back(name.c_str());
      DroppedFilesRecord record{std::atoi(parts[0].c_str()),
                                std::atoi(parts[1].c_str()),
                                static_cast<uint32_t>(pointers.size()),
                                0,
                                pointers.data(),
                                std::atof(parts[2].c_str())};
      Engine().FilterWindowMessage(window_.GetHandle(), kDropFiles, reinterpret_cast<uint64_t>(&record), 0);
    });
  } else if (auto json = inner("stub.read(")) {
    const int64_t request = Engine().NextRequestId();
    Engine().Post([this, json = *json, request] { sink_->OnPageRequest("read", json.c_str(), request); });
  }
}

int32_t StubBrowser::ExecuteCommand(int32_t code, void* record) {
  if (code == kEngineRunScriptEx && record) {
    const auto* script = static_cast<const ScriptCommandRecord*>(record);
    Script(script->flag, script->script ? script->script : "");
    return 0;
  }
  if (code == kEngineAllocateBuffer && record) {
    auto* buffer = static_cast<BufferCommandRecord*>(record);
    Log("command id=" + std::to_string(id_) + " code=15 size=" + std::to_string(buffer->size));
    buffers_.push_back(std::make_unique<char[]>(buffer->size));
    buffer->data = buffers_.back().get();
    return 0;
  }
  Log("command id=" + std::to_string(id_) + " code=" + std::to_string(code));
  return 0;
}

int32_t StubEngine::ExecuteCommand(int32_t code, void* record) {
  if (!record)
    return -1;
  switch (code) {
    case kEngineSetCookie:
    case kEngineGetCookie:
    case kEngineDeleteCookie:
    case kEngineGetCookieEx: {
      const auto* r = static_cast<const ShortCookieRecord*>(record);
      Log("host-command code=" + std::to_string(code) + " bytes=" + Hex(r, sizeof(*r)));
      const std::string address = Field(r->address, sizeof(r->address));
      const std::string name = Field(r->name, sizeof(r->name));
      if (code == kEngineSetCookie)
        SetCookie({HostOf(address), name, Field(r->value, sizeof(r->value)), Field(r->path, sizeof(r->path)),
                   r->flag_a != 0, false});
      else if (code == kEngineDeleteCookie)
        cookies_.erase(HostOf(address) + "/" + name);
      else
        Post([this, code, address, name] {
          AnswerCookies(code == kEngineGetCookie ? kEngineGetCookieResult : kEngineGetCookieExResult, address,
                        code == kEngineGetCookieEx ? name : std::string());
        });
      return 0;
    }
    case kEngineSetCookieLong: {
      const auto* r = static_cast<const LongCookieRecord*>(record);
      const std::string value = r->value ? std::string(r->value, r->value_length) : std::string();
      Log("host-command code=7 bytes=" + Hex(r, offsetof(LongCookieRecord, value)) +
          " value=" + Hex(value.data(), value.size()));
      const std::string address = Field(r->address, sizeof(r->address));
      SetCookie({HostOf(address), Field(r->name, sizeof(r->name)), value, Field(r->path, sizeof(r->path)),
                 r->secure != 0, r->http_only != 0});
      return 0;
    }
    case kEngineSetProxyStyle:
      Log("host-command code=8 style=" + std::to_string(*static_cast<const int32_t*>(record)));
      return 0;
    case kEngineSetSpecialProxy: Log("host-command code=9 bytes=" + Hex(record, sizeof(SpecialProxyRecord))); return 0;
    default: Log("host-command code=" + std::to_string(code)); return -1;
  }
}

void StubEngine::SetCookie(Cookie cookie) {
  const std::string key = cookie.host + "/" + cookie.name;
  cookies_[key] = std::move(cookie);
}

void StubEngine::AnswerCookies(int32_t event, const std::string& address, const std::string& name) {
  CookieHelper::CookieSet set;
  for (const auto& [key, cookie] : cookies_) {
    if (cookie.host != HostOf(address) || (!name.empty() && cookie.name != name))
      continue;
    CookieHelper::CookieItem item;
    item.name = vq::text::from_utf8(cookie.name);
    item.value = vq::text::from_utf8(cookie.value);
    item.path = vq::text::from_utf8(cookie.path);
    item.secure = cookie.secure;
    item.httponly = cookie.http_only;
    set.items.push_back(std::move(item));
  }
  const std::string text = vq::text::to_utf8(set.Write());
  CookieResultRecord record{};
  record.cookie_length = static_cast<uint32_t>(text.size());
  std::memcpy(record.address, address.data(), std::min(address.size(), sizeof(record.address)));
  record.cookie = text.data();
  app_->OnEngineEvent(event, &record);
}

int32_t StubEngine::Run(ExternalShellApp* app, HostLoopPump* pump) {
  // Each run starts afresh, as a new engine process would.
  browsers_.clear();
  cookies_.clear();
  pending_.clear();
  last_request_ = 0;
  app_ = app;
  char16_t local_web_path[kLocalWebPathUnits] = {};
  app->OnEngineEvent(kEngineLocalWebPath, local_web_path);
  Log("start cache=" + Utf8(app->GetCachePath()) + " components=" + Utf8(app->GetComponentsPath()) +
      " gpu-off=" + std::to_string(app->QueryFeature(kFeatureDisableGpu)) +
      " local-files=" + std::to_string(app->QueryFeature(kFeatureLocalFileAccess)) + " web=" + Utf8(local_web_path));
  app->SetHostObject(this);
  Log("context-ready result=" + std::to_string(app->OnContextReady(nullptr)));
  int32_t exit_code = 0;
  for (;;) {
    RunPending();
    if (!pump || pump->Dispatch(&exit_code))
      break;
    if (!pending_.empty())
      continue;
    int32_t fds[64];
    const uint32_t count = std::min<uint32_t>(pump->GetWaitDescriptors(fds, 64), 64);
    std::vector<pollfd> waits(count);
    for (uint32_t i = 0; i < count; ++i)
      waits[i] = {fds[i], POLLIN, 0};
    poll(waits.data(), waits.size(), pump->GetWaitTimeout());
  }
  // The engine ends: every browser still open is closed and reported.
  for (auto& browser : browsers_)
    browser->Close();
  RunPending();
  Log("end exit=" + std::to_string(exit_code));
  app_ = nullptr;
  return exit_code;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ChromeShell(void* /*instance*/, ExternalShellApp* app,
                                                           HostLoopPump* pump) {
  return app ? Engine().Run(app, pump) : -1;
}

// A copy of the log as it stands, valid until the next call (one thread, the
// test's, reads the log).
__attribute__((visibility("default"))) const char* StubEngineLogText() {
  static std::string copy;
  std::lock_guard<std::mutex> hold(LogLock());
  copy = LogText();
  return copy.c_str();
}

__attribute__((visibility("default"))) void StubEngineClearLog() {
  std::lock_guard<std::mutex> hold(LogLock());
  LogText().clear();
}
}
