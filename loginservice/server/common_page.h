// The user server's way to the hidden common page, which runs the account
// logic (signing out, fetching the user, opening the login, account and
// custom windows, usage events, cookies) and holds the service's idle-exit
// timer. The page window of the web windows fills it; until it is there,
// UnreadyCommonPage (unready_common_page.h) answers as a page that has not
// registered its callbacks.
//
// Main thread only. The user server owns the page it was given and calls it
// only while serving.
#pragma once

#include <string>

#include "loginservice/server/pipe_records.h"

class CommonPage {
 public:
  virtual ~CommonPage() = default;

  virtual void GetUserInfo(const std::u16string& app_name) = 0;
  virtual void Logout(const std::u16string& app_name) = 0;
  virtual void ShowLoginWnd(const WndRequest& request) = 0;
  virtual void ShowAccountWnd(const WndRequest& request) = 0;
  virtual void ShowCustomWnd(const CustomWndRequest& request, int wnd_id) = 0;
  virtual void TrackEvent(int event, const std::u16string& params) = 0;
  // Fetches the cookies of `url`'s site and hands them to SetCookies.
  virtual void GetCookie(const std::u16string& url) = 0;
  // A page's custom event for the common page's own subscriber.
  virtual void DeliverCustomEvent(const std::u16string& event, const std::u16string& message) = 0;
  // Starts the idle-exit timer (10 s with `long_delay`, else 2 s), or stops
  // it; when it fires the page calls NuvUserServer::QuitWhenIdle.
  virtual void SetIdleExitTimer(bool start, bool long_delay) = 0;
};

// The managers of the visible page windows, as the user server needs them.
// Until the window managers are there, NoAppWindows (unready_common_page.h)
// stands in: no window exists, and none can be made.
class AppWindowManagers {
 public:
  virtual ~AppWindowManagers() = default;
  // Closes the account window and the application's login and custom
  // windows.
  virtual void CloseAppWindows(const std::u16string& app_name) = 0;
  // Closes every window kept, of any application: the last client has left,
  // and windows asked for an application nobody registered have no client
  // whose leaving would close them.
  virtual void CloseAllAppWindows() = 0;
  // Creates a custom window and answers the request; true when one was made.
  virtual bool CreateCustomWnd(const CustomWndRequest& request) = 0;
};
