#include "loginservice/pagewnd/window_managers.h"

#include <vector>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "loginservice/helpers/service_settings.h"
#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace nuv_page {
namespace {

using namespace vq::win;

constexpr char16_t kFunctionModule[] = u"NuvFunctionManager";
constexpr char16_t kCustomModule[] = u"NuvCustomManager";

// Shown, in front and above the others (topmost when asked).
void Present(Hwnd hwnd, bool topmost) {
  show_window(hwnd, SW_SHOWNORMAL);
  set_foreground_window(hwnd);
  set_window_pos(hwnd, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void PostClose(Hwnd hwnd) {
  if (is_window(hwnd))
    post_message(hwnd, WM_CLOSE, 0, 0);
}

// The kept window when it still exists; null otherwise.
template <class Window>
Window* Live(const std::pair<Window*, Hwnd>& kept) {
  return is_window(kept.second) ? kept.first : nullptr;
}

class ServerWindowManagers final : public AppWindowManagers {
 public:
  explicit ServerWindowManagers(AccountWindows* windows) : windows_(windows) {}
  void CloseAppWindows(const std::u16string& app_name) override {
    windows_->windows().CloseAppWindows(app_name);
    windows_->custom().CloseAppWindows(app_name);
  }
  void CloseAllAppWindows() override {
    windows_->windows().CloseAllWindows();
    windows_->custom().CloseAllWindows();
  }
  bool CreateCustomWnd(const CustomWndRequest& request) override { return windows_->custom().CreateCustomWnd(request); }

 private:
  AccountWindows* windows_;
};

void AnswerWith(const WindowManagerEnv& env, const std::u16string& app_name, const std::u16string& trace_id, int type,
                Hwnd window) {
  if (trace_id.empty() || env.windows.services == nullptr)
    return;
  WndEvent event;
  event.traceID = trace_id;
  event.type = type;
  event.hWnd = window ? env.window_id(window) : 0;
  env.windows.services->SendWndEvent(app_name, event);
}

}  // namespace

WindowManagerEnv ServiceWindowManagerEnv(NuvUserServer& server, WebWindowEnv windows) {
  WindowManagerEnv env;
  env.windows = std::move(windows);
  env.app_language = [&server](const std::u16string& app_name) { return server.GetAppLanguage(app_name); };
  env.app_channel = [&server](const std::u16string& app_name) { return server.GetAppChannel(app_name); };
  env.login_page = [] { return BuildLoginPageUrl(); };
  env.account_page = [] { return BuildAccountPageUrl(); };
  env.window_id = [](Hwnd hwnd) { return static_cast<int64_t>(native_window_id(hwnd)); };
  return env;
}

std::u16string NuvWndManager::PageUrl(const std::u16string& page, const WndRequest& request, bool with_channel) const {
  // The names come from other programs: each is one query value.
  std::u16string url = page + u"&appName=" + QueryEscape(request.appName);
  if (!request.appGroup.empty())
    url += u"&appGroup=" + QueryEscape(request.appGroup);
  url += request.urlAppend;
  if (with_channel) {
    const std::u16string channel = env_->app_channel(request.appName);
    if (!channel.empty())
      url += u"&appChannel=" + QueryEscape(channel);
  }
  return url + u"&lang=" + QueryEscape(env_->app_language(request.appName));
}

void NuvWndManager::Answer(const std::u16string& app_name, const std::u16string& trace_id, int type,
                           Hwnd window) const {
  AnswerWith(*env_, app_name, trace_id, type, window);
}

void NuvWndManager::ShowLoginWnd(const WndRequest& request) {
  const std::u16string url = PageUrl(env_->login_page(), request, true);
  Hwnd shown;
  const auto kept = login_.find(request.appName);
  if (NuvLoginWnd* window = kept != login_.end() ? Live(kept->second) : nullptr) {
    window->ShowWithUrl(url);
    shown = window->GetHwnd();
  } else {
    auto* made = new NuvLoginWnd(request, env_->app_language(request.appName), env_->windows, windows_);
    made->SetPageUrl(url);
    if (made->CreateFromLayout(false)) {
      shown = made->GetHwnd();
      login_[request.appName] = {made, shown};
      Present(shown, request.topmost);
    } else {
      delete made;
      WriteLog(kLogError, u"NuvWndManager::ShowLoginWnd", __LINE__, u"[%s]ShowLoginWnd failed", kFunctionModule);
    }
  }
  Answer(request.appName, request.traceID, kWndEventLogin, shown);
}

void NuvWndManager::ShowAccountWnd(const WndRequest& request) {
  const std::u16string url = PageUrl(env_->account_page(), request, false);
  Hwnd shown;
  if (NuvAccountWnd* window = AccountWnd()) {
    window->ShowWithUrl(url);
    shown = window->GetHwnd();
  } else {
    auto* made = new NuvAccountWnd(request, env_->app_language(request.appName), env_->windows, windows_);
    made->SetPageUrl(url);
    if (made->CreateFromLayout(false)) {
      shown = made->GetHwnd();
      account_.emplace(made, shown);
      Present(shown, request.topmost);
    } else {
      delete made;
      WriteLog(kLogError, u"NuvWndManager::ShowAccountWnd", __LINE__, u"[%s]ShowAccountWnd failed", kFunctionModule);
    }
  }
  Answer(request.appName, request.traceID, kWndEventAccount, shown);
}

void NuvWndManager::CloseAppWindows(const std::u16string& app_name) {
  CloseAccountWnd();
  CloseLoginWnd(app_name);
}

void NuvWndManager::CloseAllWindows() {
  CloseAccountWnd();
  CloseAllLoginWnds();
}

void NuvWndManager::RemoveLoginWnd(const std::u16string& app_name, Hwnd window) {
  const auto kept = login_.find(app_name);
  if (kept != login_.end() && kept->second.second == window)
    login_.erase(kept);
}

void NuvWndManager::RemoveAccountWnd(Hwnd window) {
  if (account_ && account_->second == window)
    account_.reset();
}

void NuvWndManager::CloseAllLoginWnds() {
  std::vector<Hwnd> closing;
  for (const auto& [app, kept] : login_)
    closing.push_back(kept.second);
  login_.clear();
  // Posted: the sign-in that asks comes from one of these windows' pages,
  // which must not go while its call runs.
  for (const Hwnd hwnd : closing)
    PostClose(hwnd);
}

void NuvWndManager::CloseLoginWnd(const std::u16string& app_name) {
  const auto kept = login_.find(app_name);
  if (kept == login_.end())
    return;
  const Hwnd hwnd = kept->second.second;
  login_.erase(kept);
  PostClose(hwnd);
}

void NuvWndManager::CloseAccountWnd() {
  if (!account_)
    return;
  const Hwnd hwnd = account_->second;
  account_.reset();
  PostClose(hwnd);
}

void NuvWndManager::NotifyCustomEvent(const std::u16string& event, const std::u16string& message) {
  for (const auto& [app, kept] : login_) {
    if (NuvLoginWnd* window = Live(kept))
      window->bridge().DeliverCustomEvent(event, message);
  }
  if (NuvAccountWnd* window = AccountWnd())
    window->bridge().DeliverCustomEvent(event, message);
}

NuvLoginWnd* NuvWndManager::LoginWnd(const std::u16string& app_name) const {
  const auto kept = login_.find(app_name);
  return kept != login_.end() ? Live(kept->second) : nullptr;
}

NuvAccountWnd* NuvWndManager::AccountWnd() const { return account_ ? Live(*account_) : nullptr; }

bool NuvCustomWndManager::CreateCustomWnd(const CustomWndRequest& request) {
  Hwnd made_hwnd;
  if (request.appName.empty() || request.functionName.empty()) {
    // Any client of the pipe can ask so, as often as it likes.
    static LogRateLimit unnamed_log(u"custom window requests without a name");
    if (unnamed_log.Allow())
      WriteLog(kLogError, u"NuvCustomWndManager::CreateCustomWnd", __LINE__, u"[%s]CreateCustomWnd failed",
               kCustomModule);
  } else if (WithinBounds(request)) {
    // A repeated request replaces the window.
    CloseCustomWnd(request.appName, request.functionName);
    auto* made = new NuvCustomWnd(request, env_->app_language(request.appName), env_->windows, windows_);
    if (made->CreateWithPageUrl(request)) {
      made_hwnd = made->GetHwnd();
      custom_[request.appName][request.functionName] = {made, made_hwnd};
      if (request.width != 0 && request.height != 0)
        Present(made_hwnd, request.topmost);
      else
        show_window(made_hwnd, SW_HIDE);
    } else {
      delete made;
      WriteLog(kLogError, u"NuvCustomWndManager::CreateCustomWnd", __LINE__, u"[%s]CreateCustomWnd failed",
               kCustomModule);
    }
  }
  AnswerWith(*env_, request.appName, request.traceID, kWndEventCustom, made_hwnd);
  return static_cast<bool>(made_hwnd);
}

bool NuvCustomWndManager::WithinBounds(const CustomWndRequest& request) {
  const auto fits = [](const std::u16string& name) {
    // Every UTF-16 unit is at least one UTF-8 byte: a long name is not converted.
    return name.size() <= kMaxCustomNameBytes && vq::text::to_utf8(name).size() <= kMaxCustomNameBytes;
  };
  if (!fits(request.appName) || !fits(request.functionName)) {
    if (refused_log_.Allow())
      WriteLog(kLogError, u"NuvCustomWndManager::CreateCustomWnd", __LINE__,
               u"[%s]CreateCustomWnd refused: a name is longer than %zu bytes", kCustomModule, kMaxCustomNameBytes);
    return false;
  }
  // A request for a kept pair replaces its window, which keeps the count.
  const auto app = custom_.find(request.appName);
  const bool kept = app != custom_.end() && app->second.count(request.functionName) != 0;
  if (!kept && KeptCount() >= kMaxCustomWindows) {
    if (refused_log_.Allow())
      WriteLog(kLogError, u"NuvCustomWndManager::CreateCustomWnd", __LINE__,
               u"[%s]CreateCustomWnd refused: %zu custom windows are kept already", kCustomModule, kMaxCustomWindows);
    return false;
  }
  return true;
}

size_t NuvCustomWndManager::KeptCount() const {
  size_t count = 0;
  for (const auto& [app, windows] : custom_)
    count += windows.size();
  return count;
}

void NuvCustomWndManager::CloseAppWindows(const std::u16string& app_name) {
  CloseWhere([&](const std::u16string& app) { return vq::text::equals_ignore_case(app, app_name); });
}

void NuvCustomWndManager::CloseAllWindows() {
  CloseWhere([](const std::u16string&) { return true; });
}

void NuvCustomWndManager::CloseWhere(const std::function<bool(const std::u16string& app_name)>& closing) {
  // Entries go when their windows are destroyed.
  for (const auto& [app, windows] : custom_) {
    if (!closing(app))
      continue;
    for (const auto& [func, kept] : windows)
      PostClose(kept.second);
  }
}

void NuvCustomWndManager::CloseCustomWnd(const std::u16string& app_name, const std::u16string& func_name) {
  const auto app = custom_.find(app_name);
  if (app == custom_.end())
    return;
  const auto kept = app->second.find(func_name);
  if (kept == app->second.end())
    return;
  const Hwnd hwnd = kept->second.second;
  app->second.erase(kept);
  if (app->second.empty())
    custom_.erase(app);
  PostClose(hwnd);
}

void NuvCustomWndManager::RemoveCustomWnd(const std::u16string& app_name, const std::u16string& func_name,
                                          Hwnd window) {
  const auto app = custom_.find(app_name);
  if (app == custom_.end())
    return;
  const auto kept = app->second.find(func_name);
  if (kept == app->second.end() || kept->second.second != window)
    return;
  app->second.erase(kept);
  if (app->second.empty())
    custom_.erase(app);
}

void NuvCustomWndManager::NotifyCustomEvent(const std::u16string& event, const std::u16string& message) {
  for (const auto& [app, windows] : custom_) {
    for (const auto& [func, kept] : windows) {
      if (NuvCustomWnd* window = Live(kept))
        window->bridge().DeliverCustomEvent(event, message);
    }
  }
}

NuvCustomWnd* NuvCustomWndManager::CustomWnd(const std::u16string& app_name, const std::u16string& func_name) const {
  const auto app = custom_.find(app_name);
  if (app == custom_.end())
    return nullptr;
  const auto kept = app->second.find(func_name);
  return kept != app->second.end() ? Live(kept->second) : nullptr;
}

std::vector<Hwnd> NuvWndManager::Handles() const {
  std::vector<Hwnd> out;
  for (const auto& [app, kept] : login_)
    out.push_back(kept.second);
  if (account_)
    out.push_back(account_->second);
  return out;
}

std::vector<Hwnd> NuvCustomWndManager::Handles() const {
  std::vector<Hwnd> out;
  for (const auto& [app, windows] : custom_) {
    for (const auto& [func, kept] : windows)
      out.push_back(kept.second);
  }
  return out;
}

void AccountWindows::DestroyAll() {
  std::vector<Hwnd> all = windows_.Handles();
  const std::vector<Hwnd> custom = custom_.Handles();
  all.insert(all.end(), custom.begin(), custom.end());
  for (const Hwnd hwnd : all) {
    if (is_window(hwnd))
      destroy_window(hwnd);
  }
}

std::unique_ptr<AppWindowManagers> AccountWindows::ForUserServer() {
  return std::make_unique<ServerWindowManagers>(this);
}

}  // namespace nuv_page
