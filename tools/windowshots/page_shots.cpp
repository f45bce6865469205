// vq_page_window_shots OUT_DIR: the account service's page windows in
// English, Chinese and Russian, as PNG files taken on a private X server
// through the X11 backend: a login window whose page PageHost64 draws with
// the Qt engine (Utils/cef/brz beside this program) from a local web server,
// and the window's own loading, load-error and crash views. The windows run
// their real code; the error and crash views are reached by the host's
// events as they arrive, handed to the window here.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "loginservice/pagewnd/app_windows.h"
#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "loginservice/pagewnd/web_view_window_test_support.h"
#include "loginservice/pagewnd/webarbor_page_view.h"
#include "loginservice/webview/page_host_client.h"
#include "pagehost/qtengine/qt_engine_test_support.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "tools/windowshots/shot_desktop.h"
#include "zuruva/core/framework.h"
#include "zuruva/testing/test_support.h"

namespace {

using namespace vq::win;
using nuv_page::NuvLoginWnd;
using nuv_page::ViewEvent;
using nuv_page::WebarborViewFactory;
using nuv_page::WebWindowEnv;
using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;
using windowshots::ShotDesktop;

struct Language {
  const char* tag;     // in the file names
  const char16_t* ui;  // the application's language
};
constexpr Language kLanguages[] = {{"en", u"en"}, {"zh", u"zh-cn"}, {"ru", u"ru"}};

// A sign-in page as the account site might serve it, in the language of
// its "lang" parameter.
constexpr char kLoginPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{margin:0;font-family:"DejaVu Sans",sans-serif;background:#f4f6fa;color:#1d2433}
header{background:#2f6fed;color:#fff;padding:22px 28px;font-size:20px;font-weight:bold}
main{padding:24px 28px}label{display:block;font-size:13px;margin:14px 0 6px;color:#4a5468}
input{width:100%;box-sizing:border-box;padding:9px 10px;border:1px solid #c8cfdc;border-radius:4px;font-size:14px}
button{margin-top:22px;width:100%;padding:11px;border:0;border-radius:4px;background:#2f6fed;color:#fff;font-size:15px}
p{font-size:12px;color:#6b7588;text-align:center;margin-top:18px}</style></head><body>
<header id="title"></header><main><label id="mail"></label><input value="tester@example.test">
<label id="word"></label><input type="password" value="secret"><button id="go"></button><p id="note"></p></main>
<script>const t={en:["Sign in to Vaultiq","Email","Password","Sign in","No account yet? Create one"],
"zh-cn":["登录 Vaultiq","电子邮箱","密码","登录","还没有账户？立即注册"],
ru:["Вход в Vaultiq","Электронная почта","Пароль","Войти","Нет учётной записи? Создайте её"]};
const l=t[new URLSearchParams(location.search).get("lang")]||t.en;
["title","mail","word","go","note"].forEach((id,i)=>document.getElementById(id).textContent=l[i]);</script>
</body></html>)";

class Shots {
 public:
  Shots(ShotDesktop& desktop, std::string out) : desktop_(desktop), out_(std::move(out)) {}

  // Runs the loop until `done` or `seconds` of real time have passed.
  bool PumpUntil(const std::function<bool()>& done, int seconds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up)
        return false;
      desktop_.Settle();
      ::poll(nullptr, 0, 20);
    }
    return true;
  }
  void Take(Hwnd hwnd, const std::string& name) {
    const std::string path = out_ + "/" + name + ".png";
    if (!desktop_.Shoot(hwnd, path)) {
      std::fprintf(stderr, "vq_page_window_shots: %s not taken\n", path.c_str());
      failed_ = true;
    }
  }
  void Fail(const std::string& what) {
    std::fprintf(stderr, "vq_page_window_shots: %s\n", what.c_str());
    failed_ = true;
  }
  bool failed() const { return failed_; }
  ShotDesktop& desktop() { return desktop_; }

 private:
  ShotDesktop& desktop_;
  std::string out_;
  bool failed_ = false;
};

// A login window of 400 x 520 shown in the middle of the screen; its page
// view comes from `views` (none: it stays in its loading view).
NuvLoginWnd* OpenLoginWindow(const Language& language, const std::u16string& url, WebWindowEnv env,
                             nuv_page::PageWindowManagers* managers) {
  WndRequest request;
  request.appName = u"Vaultiq";
  request.wndTitle = u"Vaultiq";
  request.width = 400;
  request.height = 520;
  auto* window = new NuvLoginWnd(request, language.ui, std::move(env), managers);  // deletes itself
  window->SetPageUrl(url);
  if (!window->CreateFromLayout(false))
    return nullptr;
  show_window(window->GetHwnd(), SW_SHOWNORMAL);
  return window;
}

void ShootLanguage(Shots& shots, const Language& language, const TestHttpServer& web, const WebWindowEnv& env) {
  nuv_page::testing::RecordingManagers managers;
  const std::string tag = language.tag;
  const std::u16string page = vq::text::from_utf8(web.url("/login.html?lang=" + vq::text::to_utf8(language.ui)));

  // The page itself, drawn by the host into the window.
  if (NuvLoginWnd* window = OpenLoginWindow(language, page, env, &managers)) {
    const Hwnd hwnd = window->GetHwnd();
    if (!shots.PumpUntil([&] { return window->state() == nuv_page::kStatePage; }, 90))
      shots.Fail("the login page did not load (" + tag + ")");
    shots.PumpUntil([] { return false; }, 2);  // the engine paints after the load
    shots.Take(hwnd, "login_page_" + tag);
    destroy_window(hwnd);
    shots.desktop().Settle();
  }

  // The window's own views: no host, so the page never comes.
  WebWindowEnv local = env;
  local.views = nullptr;
  struct View {
    const char* name;
    const char16_t* event;  // what the host would report; none: still loading
  };
  for (const View& view : {View{"loading", nullptr}, View{"load_error", u"IPC_ViewHost_OnNavigateError"},
                           View{"crash", u"IPC_ViewHost_OnRenderGone"}}) {
    NuvLoginWnd* window = OpenLoginWindow(language, page, local, &managers);
    if (window == nullptr) {
      shots.Fail("no window");
      continue;
    }
    if (view.event != nullptr) {
      ViewEvent event;
      event.name = view.event;
      event.error_code = -105;  // name not resolved
      window->OnViewEvent(event);
    }
    shots.desktop().Settle();
    shots.Take(window->GetHwnd(), std::string("webview_") + view.name + "_" + tag);
    destroy_window(window->GetHwnd());
    shots.desktop().Settle();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vq_page_window_shots OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  std::filesystem::create_directories(out);
  vq::platform::ScopedTempFolder home;
  ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  zuruva::testing::PinTestFonts();
  std::string why;
  std::unique_ptr<ShotDesktop> desktop = ShotDesktop::Start(&why);
  if (!desktop) {
    std::fprintf(stderr, "vq_page_window_shots: %s\n", why.c_str());
    return 1;
  }
  // What the host started for the views inherits.
  for (const auto& [name, value] : pagehost::testing::QtHostEnvironment(desktop->display()))
    ::setenv(name.c_str(), value.c_str(), 1);
  TestHttpServer web;
  if (!web.ok()) {
    std::fprintf(stderr, "vq_page_window_shots: %s\n", web.error().c_str());
    return 1;
  }
  HttpResponse login{200, kLoginPage, {{"Content-Type", "text/html; charset=utf-8"}}};
  web.Handle("/login.html", login);

  if (zuruva::SetResourceZip(uint16_t{209}, u"SKIN", "") != 0 ||
      zuruva::Init(u"resources\\", u"themes\\default", u"lang", 1) != 0) {
    std::fprintf(stderr, "vq_page_window_shots: the service's skin is not linked in\n");
    return 1;
  }
  const std::u16string program = vq::text::from_utf8(vq::platform::program_folder());
  if (!Webarbor::StartPageHostClient(program, u"pageshots")) {
    std::fprintf(stderr, "vq_page_window_shots: no browser host (Utils/cef beside the program)\n");
    return 1;
  }
  nuv_page::testing::RecordingServices services;
  WebarborViewFactory views([] { return Webarbor::GetPageHostClient(); });
  WebWindowEnv env;
  env.services = &services;
  env.views = &views;
  Shots shots(*desktop, out);
  // The first page waits for the host's start otherwise.
  if (!shots.PumpUntil([] { return Webarbor::GetPageHostClient()->IsPipeOpen(); }, 120))
    shots.Fail("the browser host did not answer");
  for (const Language& language : kLanguages)
    ShootLanguage(shots, language, web, env);
  Webarbor::StopPageHostClient();
  desktop->Settle();
  zuruva::Shutdown();
  return shots.failed() ? 1 : 0;
}
