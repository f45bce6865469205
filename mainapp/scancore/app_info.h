// The record the account-service client announces to the service: the
// pipe's registration record (userpipe/pipe_records.h), filled once by the
// application at start-up. Plain value.
#pragma once

#include "common/browser_scheme.h"
#include "userpipe/pipe_records.h"

using AppInfo = roro_vov_ozo::AppInfo;

// The main program's record before start-up fills in the rest: its name.
// The other fields: appLanguage "en", "zh-cn" or "ru"; appTaskBarIcon the
// main program's full path; appVersion "%d.%d.%d.%d" of its own file.
inline AppInfo MainAppInfo() {
  AppInfo info;
  info.appName = kMainProgramAppName;
  return info;
}
