#include "userpipe/pipe_records.h"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <utility>

#include "common/json_utils.h"
#include "common/text_utils.h"
#include "userpipe/pipe_envelope.h"

namespace roro_vov_ozo {
namespace {

const Json::Value& Params(const Json::Value& envelope) {
  static const Json::Value kNone;
  if (!envelope.isObject())
    return kNone;
  const Json::Value* params = envelope.find("params", "params" + 6);
  return params && params->isObject() ? *params : kNone;
}

const Json::Value* Member(const Json::Value& params, const char* key) {
  return params.isObject() ? params.find(key, key + std::char_traits<char>::length(key)) : nullptr;
}

void ReadText(const Json::Value& params, const char* key, std::u16string* out) {
  const Json::Value* value = Member(params, key);
  if (value && value->isString())
    *out = Utf8ToWideString(value->asString());
}

void ReadInt(const Json::Value& params, const char* key, int* out) {
  if (const Json::Value* value = Member(params, key))
    ReadPipeInteger(*value, out);
}

// Window handles are integers too; they may be wider than 32 bits.
void ReadHandle(const Json::Value& params, const char* key, int64_t* out) {
  const Json::Value* value = Member(params, key);
  if (value && value->isInt64())
    *out = value->asInt64();
}

void ReadFlag(const Json::Value& params, const char* key, bool* out) {
  const Json::Value* value = Member(params, key);
  if (value && value->isBool())
    *out = value->asBool();
}

void SetIfNotEmpty(Json::Value& params, const char* key, const std::u16string& text) {
  if (!text.empty())
    params[key] = WideToUtf8String(text);
}

// The registration's texts under their keys.
constexpr std::pair<const char*, std::u16string AppInfo::*> kAppInfoTexts[] = {
    {"appName", &AppInfo::appName},
    {"appGroup", &AppInfo::appGroup},
    {"appModelId", &AppInfo::appModelId},
    {"appLanguage", &AppInfo::appLanguage},
    {"appTaskBarIcon", &AppInfo::appTaskBarIcon},
    {"appChannel", &AppInfo::appChannel},
    {"appVersion", &AppInfo::appVersion},
};

// The user's texts under their keys; `Info` is UserInfo, const for writing.
template <typename Info>
auto UserInfoTexts(Info& info) {
  using Text = std::conditional_t<std::is_const_v<Info>, const std::u16string*, std::u16string*>;
  return std::array<std::pair<const char*, Text>, 7>{{
      {"uid", &info.uid},
      {"email", &info.email},
      {"cookies", &info.cookies},
      {"nickName", &info.nickName},
      {"avatarUrl", &info.avatarUrl},
      {"avatarPath", &info.avatarPath},
      {"userOriginals", &info.userOriginals},
  }};
}

}  // namespace

std::optional<PipeMessage> ParsePipeMessage(std::string_view payload) {
  PipeMessage message;
  int type = 0;
  if (!JsonParseBuffer(payload.data(), payload.size(), message.envelope) || !message.envelope.isObject())
    return std::nullopt;
  const Json::Value& envelope = message.envelope;  // reads only: looking adds no key
  const Json::Value* type_value = Member(envelope, "pipeMsgType");
  if (!type_value || !ReadPipeInteger(*type_value, &type))
    return std::nullopt;
  message.type = type;
  static const char* const kCodeKeys[] = {"commandType", "msgInfoType", "queryType"};
  int code = 0;
  if (type >= kPipeMsgCommand && type <= kPipeMsgQuery) {
    const Json::Value* code_value = Member(envelope, kCodeKeys[type]);
    if (code_value && ReadPipeInteger(*code_value, &code))
      message.code = code;
  }
  return message;
}

bool ReadPipeInteger(const Json::Value& value, int* out) {
  // jsoncpp counts a whole real within range as an int, as the format wants.
  if (!value.isInt())
    return false;
  *out = value.asInt();
  return true;
}

AppInfo ReadAppInfo(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  AppInfo info;
  for (const auto& [key, text] : kAppInfoTexts)
    ReadText(p, key, &(info.*text));
  ReadInt(p, "appTaskBarIndex", &info.appTaskBarIndex);
  ReadFlag(p, "appTrayInstance", &info.appTrayInstance);
  ReadFlag(p, "appTaskBarCluster", &info.appTaskBarCluster);
  return info;
}

size_t LongestAppInfoText(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  size_t longest = 0;
  for (const auto& [key, text] : kAppInfoTexts) {
    const Json::Value* value = Member(p, key);
    const char* begin = nullptr;
    const char* end = nullptr;
    if (value && value->isString() && value->getString(&begin, &end))
      longest = std::max(longest, static_cast<size_t>(end - begin));
  }
  return longest;
}

UserInfo ReadUserInfo(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  UserInfo info;
  bool signed_in = false;
  ReadFlag(p, "bLogin", &signed_in);
  info.bLogin = signed_in ? 1 : 0;
  for (const auto& [key, field] : UserInfoTexts(info))
    ReadText(p, key, field);
  return info;
}

WndRequest ReadWndRequest(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  WndRequest r;
  ReadHandle(p, "hWnd", &r.hWnd);
  ReadFlag(p, "topmost", &r.topmost);
  ReadText(p, "wndTitle", &r.wndTitle);
  ReadText(p, "urlAppend", &r.urlAppend);
  ReadText(p, "traceID", &r.traceID);
  ReadText(p, "appName", &r.appName);
  ReadText(p, "appGroup", &r.appGroup);
  ReadInt(p, "width", &r.width);
  ReadInt(p, "height", &r.height);
  return r;
}

CustomWndRequest ReadCustomWndRequest(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  CustomWndRequest r;
  ReadText(p, "url", &r.url);
  ReadText(p, "functionName", &r.functionName);
  ReadText(p, "wndTitle", &r.wndTitle);
  ReadText(p, "urlAppend", &r.urlAppend);
  ReadText(p, "traceID", &r.traceID);
  ReadText(p, "appName", &r.appName);
  ReadText(p, "appGroup", &r.appGroup);
  ReadHandle(p, "hWnd", &r.hWnd);
  ReadInt(p, "width", &r.width);
  ReadInt(p, "height", &r.height);
  ReadFlag(p, "topmost", &r.topmost);
  return r;
}

AppCommand ReadAppCommand(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  AppCommand c;
  ReadText(p, "traceID", &c.traceID);
  ReadText(p, "appName", &c.appName);
  ReadText(p, "appGroup", &c.appGroup);
  return c;
}

FunctionQuery ReadFunctionQuery(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  FunctionQuery q;
  ReadText(p, "traceID", &q.traceID);
  ReadText(p, "funcName", &q.funcName);
  ReadInt(p, "behavior", &q.behavior);
  return q;
}

WndEvent ReadWndEvent(const Json::Value& envelope) {
  const Json::Value& p = Params(envelope);
  WndEvent e;
  ReadHandle(p, "hWnd", &e.hWnd);
  ReadInt(p, "type", &e.type);
  ReadText(p, "traceID", &e.traceID);
  ReadText(p, "appendMsg", &e.appendMsg);
  return e;
}

std::u16string BuildAppInfoMessage(const AppInfo& info) {
  Json::Value params(Json::objectValue);
  params["appTaskBarIndex"] = info.appTaskBarIndex;
  params["appTrayInstance"] = info.appTrayInstance;
  params["appTaskBarCluster"] = info.appTaskBarCluster;
  const std::pair<const char*, const std::u16string*> texts[] = {
      {"appName", &info.appName},
      {"appGroup", &info.appGroup},
      {"appModelId", &info.appModelId},
      {"appLanguage", &info.appLanguage},
      {"appTaskBarIcon", &info.appTaskBarIcon},
      {"appChannel", &info.appChannel},
      {"appVersion", &info.appVersion},
  };
  // The program's own encoder (U+0000 as C0 80), as the registration has
  // always been written.
  for (const auto& [key, text] : texts) {
    if (!text->empty())
      JsonSetCString(params[key], *text);
  }
  return BuildPipeEnvelope(kPipeMsgInformation, kInfoRegisterApp, params);
}

Json::Value UserInfoParamsObject(const UserInfo& info) {
  Json::Value params(Json::objectValue);
  params["bLogin"] = info.bLogin != 0;
  for (const auto& [key, field] : UserInfoTexts(info))
    params[key] = WideToUtf8String(*field);
  return params;
}

std::u16string BuildUserInfoMessage(const UserInfo& info, int code) {
  return BuildPipeEnvelope(kPipeMsgInformation, code, UserInfoParamsObject(info));
}

UserInfo ParseUserInfoMessage(std::string_view message) {
  Json::Value envelope;
  return JsonParseBuffer(message.data(), message.size(), envelope) ? ReadUserInfo(envelope) : UserInfo{};
}

std::u16string BuildFunctionQueryMessage(const FunctionQuery& query) {
  Json::Value params(Json::objectValue);
  params["behavior"] = query.behavior;
  params["traceID"] = WideToUtf8String(query.traceID);
  params["funcName"] = WideToUtf8String(query.funcName);
  return BuildPipeEnvelope(kPipeMsgQuery, kQueryFunction, params);
}

std::u16string BuildFuncWndCommand(int command, const WndRequest& request) {
  Json::Value params(Json::objectValue);
  params["width"] = request.width;
  params["height"] = request.height;
  params["topmost"] = request.topmost;
  if (request.hWnd != 0)
    params["hWnd"] = Json::Int64(request.hWnd);
  SetIfNotEmpty(params, "traceID", request.traceID);
  SetIfNotEmpty(params, "appName", request.appName);
  SetIfNotEmpty(params, "appGroup", request.appGroup);
  SetIfNotEmpty(params, "wndTitle", request.wndTitle);
  SetIfNotEmpty(params, "urlAppend", request.urlAppend);
  return BuildPipeEnvelope(kPipeMsgCommand, command, params);
}

std::u16string BuildWndEventMessage(const WndEvent& event) {
  Json::Value params(Json::objectValue);
  params["hWnd"] = Json::Int64(event.hWnd);
  params["type"] = event.type;
  params["traceID"] = WideToUtf8String(event.traceID);
  params["appendMsg"] = WideToUtf8String(event.appendMsg);
  return BuildPipeEnvelope(kPipeMsgCommand, kCommandWndEvent, params);
}

WndEvent ParseFuncWndResponse(std::u16string_view message) {
  // Only "params" matters here: the client passes on command 4 alone.
  const std::string text = WideToUtf8String(message);
  Json::Value envelope;
  return JsonParseBuffer(text.data(), text.size(), envelope) ? ReadWndEvent(envelope) : WndEvent{};
}

}  // namespace roro_vov_ozo
