// The account pipe's messages, declared once for both ends: the codes of the
// envelope (pipe_envelope.h), the "params" records, the readers of the
// receiving end and the writers of the sending end. Texts are UTF-8 in JSON
// and UTF-16 here. A reader takes a key of the wrong type as absent and
// leaves the default (texts empty, numbers 0, flags false); "integer" means
// a JSON number with an integral value in the signed 32-bit range. Window
// ids are JSON integers read as signed 64-bit values: an id beyond that
// range is no window (0). Writers leave keys out the way peers have always
// been sent them; testing/pipe_record_cases.h pins their bytes. Records no
// program of ours sends (custom windows, sign-out and refresh requests)
// have a reader only. Plain values; any thread.
//
// A payload from the peer (one frame's, pipe_frame.h) goes through
// ParsePipeMessage first, then through the reader of its type and code;
// neither trusts a byte of it.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace roro_vov_ozo {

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
inline constexpr int kInfoFirstCustom = 88;

inline constexpr int kQueryFunction = 1;

// "type" of a window answer.
inline constexpr int kWndEventCustom = 0;
inline constexpr int kWndEventLogin = 2;
inline constexpr int kWndEventAccount = 3;

// The client application's registration ("msgInfoType" 0), as the main
// program fills it at start-up and the service keeps it.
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
  friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

// The longest text of a registration the service keeps, in UTF-8 bytes as
// it arrives. Its longest real text is the task-bar icon, the main
// program's full path, which the system keeps under PATH_MAX (4096 bytes);
// names, groups, languages, channels and versions are tens of bytes. A
// registration with a longer text is refused: the service keeps each name
// in several maps for as long as its client stays.
inline constexpr size_t kMaxAppInfoTextBytes = 4096;
// The UTF-8 length of the longest text of the registration in `envelope`
// (the texts ReadAppInfo reads), measured before any is converted.
size_t LongestAppInfoText(const Json::Value& envelope);

// The signed-in user, carried by the information messages 1-5 and 8.
struct UserInfo {
  int bLogin = 0;  // 1 while signed in; a JSON boolean on the pipe
  std::u16string uid;
  std::u16string email;
  std::u16string cookies;
  std::u16string nickName;
  std::u16string avatarUrl;
  std::u16string avatarPath;
  std::u16string userOriginals;  // the account's whole user object as JSON text
  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

// A request for the login or account window (commands 0 and 3).
struct WndRequest {
  int64_t hWnd = 0;  // the requesting window, the new window's owner; 0: none
  bool topmost = false;
  std::u16string wndTitle;
  std::u16string urlAppend;
  std::u16string traceID;
  std::u16string appName;
  std::u16string appGroup;
  int width = 0;
  int height = 0;
  friend bool operator==(const WndRequest&, const WndRequest&) = default;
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

// A function query (query 1) and its answer: the client asks with behavior
// 2, the service answers 1 for a function it serves and 0 for another.
struct FunctionQuery {
  std::u16string traceID;
  std::u16string funcName;
  int behavior = 0;
  friend bool operator==(const FunctionQuery&, const FunctionQuery&) = default;
};

// The answer to a window request (command 4).
struct WndEvent {
  int64_t hWnd = 0;  // the window shown, 0 for none
  int type = 0;      // kWndEventCustom, kWndEventLogin or kWndEventAccount
  std::u16string traceID;
  std::u16string appendMsg;  // empty on success, else the reason
  friend bool operator==(const WndEvent&, const WndEvent&) = default;
};

// A display server's window id as the pipe carries it: one beyond the signed
// 64-bit range is no window (0).
inline int64_t PipeWindowId(uint64_t id) {
  return id <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(id) : 0;
}

// A payload as the receiving end sees it.
struct PipeMessage {
  int type = 0;             // "pipeMsgType"
  std::optional<int> code;  // the integer under the type's code key, if any
  Json::Value envelope;     // the whole object, for the record readers
};

// The one way in for a payload from the peer: nullopt for bytes that are no
// JSON object or have no integer "pipeMsgType".
std::optional<PipeMessage> ParsePipeMessage(std::string_view payload);

// The integer at `value`, when it is one.
bool ReadPipeInteger(const Json::Value& value, int* out);

// Each reads the "params" object of a parsed envelope; without one the
// record keeps its defaults.
AppInfo ReadAppInfo(const Json::Value& envelope);
UserInfo ReadUserInfo(const Json::Value& envelope);
WndRequest ReadWndRequest(const Json::Value& envelope);
CustomWndRequest ReadCustomWndRequest(const Json::Value& envelope);
AppCommand ReadAppCommand(const Json::Value& envelope);
FunctionQuery ReadFunctionQuery(const Json::Value& envelope);
WndEvent ReadWndEvent(const Json::Value& envelope);

// The registration's envelope: the index and the two flags always, each
// text only when it is not empty.
std::u16string BuildAppInfoMessage(const AppInfo& info);
// The user's "params": "bLogin" and the seven texts, always all.
Json::Value UserInfoParamsObject(const UserInfo& info);
// The information message `code` carrying them.
std::u16string BuildUserInfoMessage(const UserInfo& info, int code);
// A whole user-information message as ReadUserInfo reads it; text that is
// no JSON gives a fresh record.
UserInfo ParseUserInfoMessage(std::string_view message);

// The query's envelope, all three keys always.
std::u16string BuildFunctionQueryMessage(const FunctionQuery& query);

// The window request's envelope, command `command`: "width", "height" and
// "topmost" always, "hWnd" and the texts only when set.
std::u16string BuildFuncWndCommand(int command, const WndRequest& request);
// The answer's envelope (command 4), all four keys always.
std::u16string BuildWndEventMessage(const WndEvent& event);
// The answer as the account client hands it on, the whole message as text:
// its "params" as ReadWndEvent reads them; text that is no JSON gives a
// fresh record.
WndEvent ParseFuncWndResponse(std::u16string_view message);

}  // namespace roro_vov_ozo
