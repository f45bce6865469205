// Stand-ins for the common page and the window managers while the service
// has no web windows.
//
// UnreadyCommonPage answers every request as the common page does before it
// has registered its callbacks: the request is logged as not ready, and a
// window request with a trace id is answered with window 0 and the reason
// "前端环境未就绪或者参数缺失", so the asking application does not wait for
// a window that will not come. It holds the idle-exit timer (id 1003) on a
// message-only window of its own. NoAppWindows has no window to close and
// answers a custom-window request as a failed creation.
//
// Main thread only; both live as long as the user server that owns them.
#pragma once

#include <string>

#include "loginservice/server/common_page.h"
#include "platform/window/win_types.h"

class NuvUserServer;

inline constexpr uintptr_t kIdleExitTimerId = 1003;
// The window answer's reason when the page cannot serve the request.
inline constexpr char16_t kPageNotReadyText[] = u"前端环境未就绪或者参数缺失";

// The common page's failure answer: the log line `message` ("[%s]..." with
// the window's function key "NuvCommonWnd") under `source` (capped by the
// server's PageRequestFailureLog: clients cause them at will), then, when
// `trace_id` is not empty and `wnd_type` is not negative, window 0 with the
// reason to the clients of `app_name`.
void AnswerPageRequestFailed(NuvUserServer& server, const char16_t* source, const char16_t* message,
                             const std::u16string& app_name, const std::u16string& trace_id, int wnd_type);

class UnreadyCommonPage final : public CommonPage {
 public:
  explicit UnreadyCommonPage(NuvUserServer& server);
  ~UnreadyCommonPage() override;
  UnreadyCommonPage(const UnreadyCommonPage&) = delete;
  UnreadyCommonPage& operator=(const UnreadyCommonPage&) = delete;

  // False when its window could not be made (the common window failed).
  bool created() const { return static_cast<bool>(window_); }

  void GetUserInfo(const std::u16string& app_name) override;
  void Logout(const std::u16string& app_name) override;
  void ShowLoginWnd(const WndRequest& request) override;
  void ShowAccountWnd(const WndRequest& request) override;
  void ShowCustomWnd(const CustomWndRequest& request, int wnd_id) override;
  void TrackEvent(int event, const std::u16string& params) override;
  void GetCookie(const std::u16string& url) override;
  void DeliverCustomEvent(const std::u16string& event, const std::u16string& message) override;
  void SetIdleExitTimer(bool start, bool long_delay) override;

 private:
  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);

  NuvUserServer& server_;
  vq::win::Hwnd window_;
};

class NoAppWindows final : public AppWindowManagers {
 public:
  explicit NoAppWindows(NuvUserServer& server) : server_(server) {}
  void CloseAppWindows(const std::u16string&) override {}
  void CloseAllAppWindows() override {}
  bool CreateCustomWnd(const CustomWndRequest& request) override;

 private:
  NuvUserServer& server_;
};
