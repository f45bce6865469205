#include "loginservice/server/pipe_records.h"

#include <string>

#include "common/text_utils.h"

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

}  // namespace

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
  ReadText(p, "appName", &info.appName);
  ReadText(p, "appGroup", &info.appGroup);
  ReadText(p, "appModelId", &info.appModelId);
  ReadText(p, "appLanguage", &info.appLanguage);
  ReadText(p, "appTaskBarIcon", &info.appTaskBarIcon);
  ReadText(p, "appChannel", &info.appChannel);
  ReadText(p, "appVersion", &info.appVersion);
  ReadInt(p, "appTaskBarIndex", &info.appTaskBarIndex);
  ReadFlag(p, "appTrayInstance", &info.appTrayInstance);
  ReadFlag(p, "appTaskBarCluster", &info.appTaskBarCluster);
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

Json::Value WndEventParams(const WndEvent& event) {
  Json::Value params(Json::objectValue);
  params["hWnd"] = static_cast<Json::Int64>(event.hWnd);
  params["type"] = event.type;
  params["traceID"] = WideToUtf8String(event.traceID);
  params["appendMsg"] = WideToUtf8String(event.appendMsg);
  return params;
}
