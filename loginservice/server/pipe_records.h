// The "params" records of the account pipe's messages, as the service reads
// and writes them. Texts are UTF-8 in JSON and UTF-16 here. A key of the
// wrong type counts as absent and leaves the default (texts empty, numbers 0,
// flags false); "integer" means a JSON number with an integral value in the
// signed 32-bit range. Plain values; any thread.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

// Codes of the envelope ("pipeMsgType" and the code beside it).
inline constexpr int kPipeMsgCommand = 0;
inline constexpr int kPipeMsgInformation = 1;
inline constexpr int kPipeMsgQuery = 2;

inline constexpr int kCommandShowLogin = 0;
inline constexpr int kCommandLogout = 1;
inline constexpr int kCommandShowAccount = 3;
inline constexpr int kCommandWndEvent = 4;
inline constexpr int kCommandGetUserInfo = 7;
inline constexpr int kCommandCreateCustomWnd = 87;
inline constexpr int kCommandFirstCustomWnd = 88;

inline constexpr int kInfoRegisterApp = 0;
inline constexpr int kInfoLogin = 1;
inline constexpr int kInfoLogout = 2;
inline constexpr int kInfoUserSwitched = 3;
inline constexpr int kInfoCookies = 4;
inline constexpr int kInfoUserRefreshed = 5;
inline constexpr int kInfoAvatar = 8;

inline constexpr int kQueryFunction = 1;

// "type" of a window answer.
inline constexpr int kWndEventCustom = 0;
inline constexpr int kWndEventLogin = 2;
inline constexpr int kWndEventAccount = 3;

// The client application's registration ("msgInfoType" 0).
struct AppInfo {
  std::u16string appName;
  std::u16string appGroup;
  std::u16string appModelId;
  std::u16string appLanguage;
  std::u16string appTaskBarIcon;
  std::u16string appChannel;
  std::u16string appVersion;
  int appTaskBarIndex = 0;
  bool appTrayInstance = false;
  bool appTaskBarCluster = false;
};

// A request for the login or account window (commands 0 and 3).
struct WndRequest {
  int64_t hWnd = 0;  // the requesting window, the new window's owner
  bool topmost = false;
  std::u16string wndTitle;
  std::u16string urlAppend;
  std::u16string traceID;
  std::u16string appName;
  std::u16string appGroup;
  int width = 0;
  int height = 0;
};

// A request for a custom window (commands 87 and 88 on).
struct CustomWndRequest {
  std::u16string url;
  std::u16string functionName;
  std::u16string wndTitle;
  std::u16string urlAppend;
  std::u16string traceID;
  std::u16string appName;
  std::u16string appGroup;
  int64_t hWnd = 0;
  int width = 0;
  int height = 0;
  bool topmost = false;
};

// Sign-out and refresh requests (commands 1 and 7).
struct AppCommand {
  std::u16string traceID;
  std::u16string appName;
  std::u16string appGroup;
};

struct FunctionQuery {
  std::u16string traceID;
  std::u16string funcName;
  int behavior = 0;
};

// The answer to a window request (command 4).
struct WndEvent {
  int64_t hWnd = 0;  // the window shown, 0 for none
  int type = 0;      // kWndEventCustom, kWndEventLogin or kWndEventAccount
  std::u16string traceID;
  std::u16string appendMsg;  // empty on success, else the reason
};

// The integer at `value`, when it is one.
bool ReadPipeInteger(const Json::Value& value, int* out);

// Each reads the "params" object of a parsed envelope; without one the
// record keeps its defaults.
AppInfo ReadAppInfo(const Json::Value& envelope);
WndRequest ReadWndRequest(const Json::Value& envelope);
CustomWndRequest ReadCustomWndRequest(const Json::Value& envelope);
AppCommand ReadAppCommand(const Json::Value& envelope);
FunctionQuery ReadFunctionQuery(const Json::Value& envelope);

Json::Value WndEventParams(const WndEvent& event);
