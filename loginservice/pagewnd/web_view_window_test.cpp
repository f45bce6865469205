#include "loginservice/pagewnd/web_view_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "loginservice/pagewnd/web_view_window_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/copy_data.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/window_messages.h"
#include "zuruva/include/zuruva_controls.h"
#include "zuruva/testing/test_support.h"

namespace nuv_page {
namespace {

using namespace vq::win;
using vq::text::to_utf8;

class WebViewWndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (window_ && window_->GetHwnd())
      destroy_window(window_->GetHwnd());
    desktop_->pump_until_idle();
    window_.reset();
  }
  // `show`: shown by its maker right after creation, as the page windows are.
  WebViewWindow* Open(const std::u16string& url, const std::u16string& language = u"en", bool show = false) {
    WebWndParams params;
    params.width = 400;
    params.height = 300;
    params.appName = u"Vaultiq";
    params.funcName = u"NuvLoginWnd";
    params.language = language;
    WebWindowEnv env;
    env.services = &services_;
    env.views = &factory_;
    env.register_page_window = [this](Hwnd, bool add) { registered_ += add ? 1 : -1; };
    window_ = std::make_unique<WebViewWindow>(params, env);
    window_->SetPageUrl(url);
    EXPECT_TRUE(window_->CreateFromLayout(false));
    if (show)
      show_window(window_->GetHwnd(), SW_SHOWNORMAL);
    created_before_loop_ = factory_.log.created;
    desktop_->pump_until_idle();
    return window_.get();
  }
  std::u16string Text(const char16_t* name) {
    auto* label = dynamic_cast<zuruva::ILabel*>(reinterpret_cast<zuruva::IControl*>(
        send_message(window_->GetHwnd(), zuruva::UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(name))));
    return label != nullptr ? std::u16string(label->GetText()) : u"<none>";
  }
  static ViewEvent Event(const char16_t* name, std::u16string text = {}) {
    ViewEvent event;
    event.name = std::u16string(u"IPC_ViewHost_") + name;
    event.texts[0] = std::move(text);
    return event;
  }

  testing::ServiceSkinSession session_;
  HeadlessDesktop* desktop_ = &session_.desktop();
  testing::RecordingServices services_;
  testing::FakeFactory factory_;
  std::unique_ptr<WebViewWindow> window_;
  int registered_ = 0;
  int created_before_loop_ = -1;
};

// The host embeds the page into the window's X window; one embedded before
// the window is mapped stalls on a fresh host, so the view waits for the loop.
TEST_F(WebViewWndTest, TheViewIsMadeFromTheLoopAfterItsMakerShowedTheWindowOrLeftItHidden) {
  for (const bool show : {true, false}) {
    SCOPED_TRACE(show ? "shown" : "hidden");
    factory_.log = {};
    WebViewWindow* w = Open(testing::kPageUrl, u"en", show);
    EXPECT_EQ(created_before_loop_, 0);
    EXPECT_EQ(factory_.log.created, 1);
    EXPECT_EQ(factory_.log.parent_visible, show);
    EXPECT_EQ(w->state(), kStateLoading);
    destroy_window(w->GetHwnd());
    desktop_->pump_until_idle();
  }
}

TEST_F(WebViewWndTest, TheViewIsCreatedAtTheUrlAndShowsLoadingUntilTheMainFrameLoads) {
  WebViewWindow* w = Open(testing::kPageUrl);
  EXPECT_EQ(registered_, 1);
  EXPECT_EQ(factory_.log.created, 1);
  EXPECT_EQ(to_utf8(factory_.log.last_url), to_utf8(testing::kPageUrl));
  EXPECT_EQ(w->state(), kStateLoading);

  struct Step {
    ViewEvent event;
    int state;
  };
  ViewEvent aborted = Event(u"OnNavigateError");
  aborted.error_code = -3;
  ViewEvent failed = Event(u"OnNavigateError");
  failed.error_code = -105;
  ViewEvent sub_frame = failed;
  sub_frame.has_frame = true;
  const Step steps[] = {
      {aborted, kStateLoading},
      {sub_frame, kStateLoading},
      {failed, kStateError},
      {failed, kStateError},
      {Event(u"OnDocumentComplete"), kStateError},
      {Event(u"OnMainFrameLoadCompleted"), kStatePage},
      {Event(u"OnRenderGone"), kStateCrash},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(to_utf8(step.event.name) + " " + std::to_string(step.event.error_code));
    factory_.log.calls.clear();
    EXPECT_TRUE(w->OnViewEvent(step.event));
    EXPECT_EQ(w->state(), step.state);
  }
  EXPECT_EQ(factory_.log.calls, (std::vector<std::string>{"ShowBrowser 0", "Close"}));
  EXPECT_FALSE(w->OnViewEvent(Event(u"OnSomethingNew")));
}

TEST_F(WebViewWndTest, RetryAfterACrashOpensANewViewAtTheLastAddress) {
  WebViewWindow* w = Open(testing::kPageUrl);
  const std::u16string moved = u"http://127.0.0.1:8123/login/step2.html";
  w->OnViewEvent(Event(u"OnUrlChange", moved));
  w->OnViewEvent(Event(u"OnMainFrameLoadCompleted"));
  w->OnViewEvent(Event(u"OnRenderGone"));
  ASSERT_EQ(w->state(), kStateCrash);
  zuruva::_Msg click;
  click.type = zuruva::EVENT_CLICK;
  click.sender_name = u"core_crash_retry";
  w->OnEvent(&click);
  EXPECT_EQ(factory_.log.created, 2);
  EXPECT_EQ(factory_.log.last_url, moved);
  EXPECT_EQ(w->state(), kStateLoading);

  // Refresh from the error view reloads and shows loading again.
  w->OnViewEvent(Event(u"OnNavigateError"));
  factory_.log.calls.clear();
  click.sender_name = u"view_error_refresh";
  w->OnEvent(&click);
  EXPECT_EQ(w->state(), kStateLoading);
  EXPECT_EQ(factory_.log.calls.back(), "Refresh");

  click.sender_name = u"view_error_exit";
  w->OnEvent(&click);
  desktop_->pump_until_idle();
  EXPECT_EQ(registered_, 0) << "the exit button closed the window";
}

TEST_F(WebViewWndTest, ThePageSitsUnderTheTitleBarAndStaysWhenMinimised) {
  WebViewWindow* w = Open(testing::kPageUrl);
  move_window(w->GetHwnd(), 10, 10, 400, 300, true);
  desktop_->pump_until_idle();
  factory_.log.calls.clear();
  send_message(w->GetHwnd(), WM_SIZE, 0, 0);
  ASSERT_FALSE(factory_.log.calls.empty());
  EXPECT_EQ(factory_.log.calls.back(), "UpdatePosition 0,38 400x262");
  factory_.log.calls.clear();
  w->OnViewEvent(Event(u"OnMainFrameLoadCompleted"));
  EXPECT_EQ(factory_.log.calls, (std::vector<std::string>{"ShowBrowser 1", "UpdatePosition 0,38 400x262"}))
      << "the shown page is placed again: its first place may have come before the host's browser";
  factory_.log.calls.clear();
  send_message(w->GetHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_TRUE(factory_.log.calls.empty());
}

TEST_F(WebViewWndTest, ABrowserSignInHandedBackReachesThePagesCallback) {
  WebViewWindow* w = Open(testing::kPageUrl);
  w->bridge().OnCtrlInvokeTransfer(u"registerBrowserForCallbackNotify", Json::Value(Json::objectValue), u"onBrowser");
  const std::string data = R"({"webTraceID":"t1"})";
  CopyDataStruct copy{0x1400, static_cast<uint32_t>(data.size()), data.data()};
  struct Case {
    const char* name;
    std::u16string answer;  // what the sign-in makes of it; empty: refused
    LResult result;
    std::vector<std::string> scripts;
  };
  const Case cases[] = {
      {"refused", u"", 0, {}},
      {"accepted",
       uR"({"code":0,"webTraceID":"t1"})",
       1,
       {R"(ExecScriptEx onBrowser({"code":0,"webTraceID":"t1"}) 1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_.browser_answer = c.answer;
    factory_.log.calls.clear();
    services_.effects.clear();
    EXPECT_EQ(send_message(w->GetHwnd(), WM_COPYDATA, 0, reinterpret_cast<LParam>(&copy)), c.result);
    EXPECT_EQ(services_.effects, std::vector<std::string>{"callback 5120 " + data});
    EXPECT_EQ(factory_.log.calls, c.scripts);
  }
}

TEST_F(WebViewWndTest, DraggingFollowsTheMouseUntilTheButtonIsUp) {
  WebViewWindow* w = Open(testing::kPageUrl);
  move_window(w->GetHwnd(), 100, 100, 400, 300, true);
  show_window(w->GetHwnd(), SW_SHOWNORMAL);
  desktop_->pump_until_idle();
  desktop_->mouse_down(MouseButton::left, Point{110, 110});
  desktop_->pump_until_idle();
  w->StartMove();
  desktop_->mouse_move(Point{210, 160});
  desktop_->advance(std::chrono::milliseconds(20));
  desktop_->pump_until_idle();
  Rect r;
  get_window_rect(w->GetHwnd(), &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  desktop_->mouse_up(MouseButton::left, Point{210, 160});
  desktop_->advance(std::chrono::milliseconds(20));
  desktop_->pump_until_idle();
  // A later press does not drag: the timer stopped at the tick after the release.
  desktop_->mouse_down(MouseButton::left, Point{400, 400});
  desktop_->advance(std::chrono::milliseconds(20));
  desktop_->pump_until_idle();
  get_window_rect(w->GetHwnd(), &r);
  EXPECT_EQ(r.left, 200) << "the drag stopped when the button went up";
  desktop_->mouse_up(MouseButton::left, Point{400, 400});
}

TEST_F(WebViewWndTest, PagesAskingForAnySizeStayInsideTheWorkArea) {
  WebViewWindow* w = Open(testing::kPageUrl);
  w->SetSize(5000, 300);
  Rect r;
  get_window_rect(w->GetHwnd(), &r);
  EXPECT_EQ(r.width(), 1280);
  EXPECT_EQ(r.height(), 300);
  w->SetSize(400, 9000);
  get_window_rect(w->GetHwnd(), &r);
  EXPECT_EQ(r.height(), 760);
}

TEST_F(WebViewWndTest, PageCallsAnswerThroughTheViewAndWithoutOneAreDropped) {
  WebViewWindow* w = Open(testing::kPageUrl);
  w->OnViewEvent(Event(u"OnUrlChange", testing::kPageUrl));
  ViewEvent call = Event(u"AppCmdInvoke");
  call.texts[1] = u"getLoginStatus";
  call.texts[2] = uR"(["x","{\"callbackName\":\"cb\"}"])";
  factory_.log.calls.clear();
  EXPECT_TRUE(w->OnViewEvent(call));
  EXPECT_EQ(factory_.log.calls, std::vector<std::string>{R"(ExecScriptEx cb({"code":0,"status":0}) 1)"});

  // A page elsewhere gets no bridge.
  w->OnViewEvent(Event(u"OnUrlChange", u"http://127.0.0.2:8123/login"));
  factory_.log.calls.clear();
  w->OnViewEvent(call);
  EXPECT_EQ(factory_.log.calls, std::vector<std::string>{R"(ExecScriptEx cb({"code":1,"msg":"not allowed"}) 1)"});

  // New windows go to the opener only for web addresses.
  services_.effects.clear();
  w->OnViewEvent(Event(u"OnNewWindow3", u"https://example.com/help"));
  w->OnViewEvent(Event(u"OnNewWindow3", u"file:///usr/bin/xterm"));
  EXPECT_EQ(services_.effects, std::vector<std::string>{"open https://example.com/help"});

  WebViewWindow none({}, {});
  EXPECT_FALSE(none.CallPageFunction(u"cb", u"{}"));
}

TEST_F(WebViewWndTest, CustomPageUrlsEscapeWhatTheRequestNames) {
  CustomWndRequest request;
  request.url = u"http://127.0.0.1:8123/custom";
  request.appName = u"Vault&iq=1";
  request.appGroup = u"g 1";
  request.urlAppend = u"&from=menu";
  EXPECT_EQ(WebViewWindow::CustomPageUrl(request, u"zh-cn"),
            u"http://127.0.0.1:8123/custom?appName=Vault%26iq%3D1&appGroup=g%201&from=menu&lang=zh-cn");
  request.appGroup.clear();
  EXPECT_EQ(WebViewWindow::CustomPageUrl(request, u"ru"),
            u"http://127.0.0.1:8123/custom?appName=Vault%26iq%3D1&from=menu&lang=ru");
}

TEST_F(WebViewWndTest, LocalViewsSpeakTheApplicationsLanguage) {
  struct Case {
    const char16_t* language;
    const char16_t* loading;
    const char16_t* reload;
  };
  const Case cases[] = {
      {u"en", u"Loading...", u"Reload"},         {u"ZH-CN", u"正在加载...", u"重新加载"},
      {u"ru", u"Загрузка...", u"Перезагрузить"}, {u"", u"Loading...", u"Reload"},
      {u"xx", u"Loading...", u"Reload"},
  };
  // Screenshots of the local views when VQ_SHOT_DIR names a folder.
  const char* shot_dir = std::getenv("VQ_SHOT_DIR");
  const std::filesystem::path shots = shot_dir != nullptr ? shot_dir : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.language));
    WebViewWindow* w = Open(testing::kPageUrl, c.language);
    EXPECT_EQ(Text(u"lb_loading"), c.loading);
    EXPECT_EQ(Text(u"core_crash_retry"), c.reload);
    if (!shots.empty() && (c.language == std::u16string(u"en") || c.language == std::u16string(u"ru") ||
                           c.language == std::u16string(u"ZH-CN"))) {
      show_window(w->GetHwnd(), SW_SHOWNORMAL);
      const std::string lang = to_utf8(c.language);
      const std::pair<const char16_t*, const char*> views[] = {
          {nullptr, "loading"}, {u"OnNavigateError", "error"}, {u"OnRenderGone", "crash"}};
      for (const auto& [event, name] : views) {
        if (event != nullptr)
          w->OnViewEvent(Event(event));
        desktop_->pump_until_idle();
        desktop_->save_window_png(w->GetHwnd(),
                                  (shots / ("webview_" + std::string(name) + "_" + lang + ".png")).string());
      }
    }
    destroy_window(w->GetHwnd());
    desktop_->pump_until_idle();
  }
}

// Every text of the local views is in the table in all sixteen languages.
TEST(WebViewWndSkin, EveryLocalViewTextHasAllSixteenLanguages) {
  std::ifstream in(std::string(VQ_LOGIN_SKIN_DIR) + "/resources/lang/gdstrings.ini");
  ASSERT_TRUE(in) << "the service's language table";
  std::map<std::string, std::string> table;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos && line[0] != ';')
      table[line.substr(0, eq)] = line.substr(eq + 3);
  }
  const char* ids[] = {"STRID_LOADING", "STRID_LOAD_ERROR", "STRID_EXIT",
                       "STRID_REFRESH", "STRID_CRASH",      "STRID_RELOAD"};
  const char* suffixes[] = {"",    "_RU_RU", "_ZN_CN", "_ZH_TW", "_ES", "_FR", "_IT", "_PL",
                            "_PT", "_TR",    "_VI",    "_DE",    "_JP", "_HI", "_AR", "_KO"};
  for (const char* id : ids) {
    for (const char* suffix : suffixes) {
      const std::string key = std::string(id) + suffix;
      SCOPED_TRACE(key);
      ASSERT_TRUE(table.count(key));
      EXPECT_FALSE(table[key].empty());
      if (*suffix != 0 && std::string(suffix) != "_ES" && std::string(suffix) != "_PT") {
        EXPECT_NE(table[key], table[id]) << "left in English";
      }
    }
  }
  EXPECT_EQ(table["STRID_LOADING"], "Loading...");
  EXPECT_EQ(table["STRID_CRASH"], "Application crashed");
}

}  // namespace
}  // namespace nuv_page
