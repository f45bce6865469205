#include "loginservice/server/unready_common_page.h"

#include <mutex>

#include "common/log_writer.h"
#include "loginservice/server/nuv_user_server.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"

namespace win = vq::win;

namespace {

constexpr char16_t kWindowClass[] = u"NuvUnreadyCommonPage";
constexpr char16_t kFuncName[] = u"NuvCommonWnd";

}  // namespace

void AnswerPageRequestFailed(NuvUserServer& server, const char16_t* source, const char16_t* message,
                             const std::u16string& app_name, const std::u16string& trace_id, int wnd_type) {
  // A client may ask again and again while no page can serve it (no display
  // server, say): the answers go on, the lines stop at the cap.
  if (server.PageRequestFailureLog().Allow())
    WriteLog(kLogError, source, __LINE__, message, kFuncName);
  if (trace_id.empty() || wnd_type < 0)
    return;
  WndEvent event;
  event.type = wnd_type;
  event.traceID = trace_id;
  event.appendMsg = kPageNotReadyText;
  server.SendWndEvent(app_name, event);
}

UnreadyCommonPage::UnreadyCommonPage(NuvUserServer& server) : server_(server) {
  static std::once_flag registered;
  std::call_once(registered, [] { win::register_class(win::WndClass{0, &WindowProc, {}, kWindowClass}); });
  window_ = win::create_window_ex(0, kWindowClass, u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
  if (window_)
    win::set_window_long_ptr(window_, win::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
}

UnreadyCommonPage::~UnreadyCommonPage() {
  if (window_ && win::is_window(window_)) {
    win::set_window_long_ptr(window_, win::GWL_USERDATA, 0);
    win::destroy_window(window_);
  }
}

win::LResult UnreadyCommonPage::WindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  auto* page = reinterpret_cast<UnreadyCommonPage*>(win::get_window_long_ptr(hwnd, win::GWL_USERDATA));
  if (page && message == win::WM_TIMER && wparam == kIdleExitTimerId) {
    win::kill_timer(hwnd, kIdleExitTimerId);
    page->server_.QuitWhenIdle();
    return 0;
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

void UnreadyCommonPage::GetUserInfo(const std::u16string& app_name) {
  AnswerPageRequestFailed(server_, u"NuvCommonWnd::GetUserInfo",
                          app_name.empty() ? u"[%s]appName is empty!" : u"[%s]executeGetUserInfoCallback not ready!",
                          app_name, {}, -1);
}

void UnreadyCommonPage::Logout(const std::u16string& app_name) {
  AnswerPageRequestFailed(server_, u"NuvCommonWnd::Logout",
                          app_name.empty() ? u"[%s]appName is empty!" : u"[%s]executeLogoutCallback not ready!",
                          app_name, {}, -1);
}

void UnreadyCommonPage::ShowLoginWnd(const WndRequest& request) {
  AnswerPageRequestFailed(
      server_, u"NuvCommonWnd::ShowLoginWnd",
      request.appName.empty() ? u"[%s]appName is empty!" : u"[%s]executeShowLoginWndCallback not ready!",
      request.appName, request.traceID, kWndEventLogin);
}

void UnreadyCommonPage::ShowAccountWnd(const WndRequest& request) {
  AnswerPageRequestFailed(server_, u"NuvCommonWnd::ShowAccountWnd",
                          request.appName.empty() ? u"[%s]appName is empty!" : u"[%s]Callback not ready!",
                          request.appName, request.traceID, kWndEventAccount);
}

void UnreadyCommonPage::ShowCustomWnd(const CustomWndRequest& request, int) {
  AnswerPageRequestFailed(
      server_, u"NuvCommonWnd::ShowCustomWnd",
      request.appName.empty() ? u"[%s]appName is empty!" : u"[%s]executeShowCustomWndCallback not ready!",
      request.appName, request.traceID, kWndEventCustom);
}

void UnreadyCommonPage::TrackEvent(int, const std::u16string&) {
  AnswerPageRequestFailed(server_, u"NuvCommonWnd::TrackEvent", u"[%s]executeTrackEventCallback not ready!", {}, {},
                          -1);
}

void UnreadyCommonPage::GetCookie(const std::u16string&) {
  // No browser host to ask: the cookies stay as they were.
  WriteLog(kLogError, u"NuvCommonWnd::GetCookie", __LINE__, u"GetCookies failed");
}

void UnreadyCommonPage::DeliverCustomEvent(const std::u16string&, const std::u16string&) {}

void UnreadyCommonPage::SetIdleExitTimer(bool start, bool long_delay) {
  if (!window_)
    return;
  if (start)
    win::set_timer(window_, kIdleExitTimerId, long_delay ? kIdleExitLongMs : kIdleExitShortMs, nullptr);
  else
    win::kill_timer(window_, kIdleExitTimerId);
}

bool NoAppWindows::CreateCustomWnd(const CustomWndRequest& request) {
  WriteLog(kLogError, u"NuvCustomWndManager::CreateCustomWnd", __LINE__, u"[%s]CreateCustomWnd failed",
           u"NuvCustomManager");
  if (!request.traceID.empty()) {
    WndEvent event;
    event.type = kWndEventCustom;
    event.traceID = request.traceID;
    server_.SendWndEvent(request.appName, event);
  }
  return false;
}
