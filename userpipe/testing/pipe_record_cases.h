// The account pipe's records as cases that both ends run: the pipe library
// checks that each record is written as the bytes given and read back
// whole, the main program that its client and account bar read what the
// service writes, and the service that it reads what the main program
// writes. Bytes are jsoncpp's styled form, which writes every text as
// ASCII.
#pragma once

#include <string>

#include "userpipe/pipe_records.h"

namespace roro_vov_ozo::testing {

// A record, the code of the message that carries it, and the whole
// message's bytes (nullptr where they are not pinned).
template <typename Record>
struct RecordCase {
  const char* name;
  int code;
  Record record;
  const char* payload;
};

inline const RecordCase<WndRequest> kWndRequestCases[] = {
    {"the account bar's account request",
     kCommandShowAccount,
     {.hWnd = 4194305, .traceID = u"0123456789ABCDEF0123456789ABCDEF", .appName = u"Dezud"},
     "{\n\t\"commandType\" : 3,\n\t\"params\" : \n\t{\n\t\t\"appName\" : \"Dezud\",\n\t\t\"hWnd\" : 4194305,\n"
     "\t\t\"height\" : 0,\n\t\t\"topmost\" : false,\n\t\t\"traceID\" : \"0123456789ABCDEF0123456789ABCDEF\",\n"
     "\t\t\"width\" : 0\n\t},\n\t\"pipeMsgType\" : 0\n}\n"},
    {"every key, the largest window id, texts beyond ASCII",
     kCommandShowLogin,
     {.hWnd = 9223372036854775807,
      .topmost = true,
      .wndTitle = u"\u0412\u0445\u043e\u0434 \"\u767b\"",
      .urlAppend = u"&x=1",
      .traceID = u"t",
      .appName = u"A",
      .appGroup = u"G",
      .width = 640,
      .height = -1},
     "{\n\t\"commandType\" : 0,\n\t\"params\" : \n\t{\n\t\t\"appGroup\" : \"G\",\n\t\t\"appName\" : \"A\",\n"
     "\t\t\"hWnd\" : 9223372036854775807,\n\t\t\"height\" : -1,\n\t\t\"topmost\" : true,\n"
     "\t\t\"traceID\" : \"t\",\n\t\t\"urlAppend\" : \"&x=1\",\n\t\t\"width\" : 640,\n"
     "\t\t\"wndTitle\" : \"\\u0412\\u0445\\u043e\\u0434 \\\"\\u767b\\\"\"\n\t},\n\t\"pipeMsgType\" : 0\n}\n"},
    {"no window, only the trace id",
     kCommandShowLogin,
     {.traceID = u"t"},
     "{\n\t\"commandType\" : 0,\n\t\"params\" : \n\t{\n\t\t\"height\" : 0,\n\t\t\"topmost\" : false,\n"
     "\t\t\"traceID\" : \"t\",\n\t\t\"width\" : 0\n\t},\n\t\"pipeMsgType\" : 0\n}\n"},
};

inline const RecordCase<WndEvent> kWndEventCases[] = {
    {"an account window",
     kCommandWndEvent,
     {.hWnd = 12, .type = kWndEventAccount, .traceID = u"t"},
     "{\n\t\"commandType\" : 4,\n\t\"params\" : \n\t{\n\t\t\"appendMsg\" : \"\",\n\t\t\"hWnd\" : 12,\n"
     "\t\t\"traceID\" : \"t\",\n\t\t\"type\" : 3\n\t},\n\t\"pipeMsgType\" : 0\n}\n"},
    {"no window and the reason",
     kCommandWndEvent,
     {.hWnd = 0, .type = kWndEventLogin, .traceID = u"AB12", .appendMsg = u"user closed"},
     "{\n\t\"commandType\" : 4,\n\t\"params\" : \n\t{\n\t\t\"appendMsg\" : \"user closed\",\n\t\t\"hWnd\" : 0,\n"
     "\t\t\"traceID\" : \"AB12\",\n\t\t\"type\" : 2\n\t},\n\t\"pipeMsgType\" : 0\n}\n"},
    {"the largest window id",
     kCommandWndEvent,
     {.hWnd = 9223372036854775807, .type = kWndEventCustom, .traceID = u"w"},
     nullptr},
};

inline const RecordCase<AppInfo> kAppInfoCases[] = {
    {"the main program's announcement",
     kInfoRegisterApp,
     {.appName = u"Dezud",
      .appLanguage = u"zh-cn",
      .appTaskBarIcon = u"/opt/Vaultiq/VaultiqMain",
      .appVersion = u"1.2.3.4"},
     "{\n\t\"msgInfoType\" : 0,\n\t\"params\" : \n\t{\n\t\t\"appLanguage\" : \"zh-cn\",\n\t\t\"appName\" : \"Dezud\",\n"
     "\t\t\"appTaskBarCluster\" : false,\n\t\t\"appTaskBarIcon\" : \"/opt/Vaultiq/VaultiqMain\",\n"
     "\t\t\"appTaskBarIndex\" : 0,\n\t\t\"appTrayInstance\" : false,\n\t\t\"appVersion\" : \"1.2.3.4\"\n\t},\n"
     "\t\"pipeMsgType\" : 1\n}\n"},
    {"every key",
     kInfoRegisterApp,
     {.appName = u"A",
      .appGroup = u"\u7ec4",
      .appModelId = u"M",
      .appLanguage = u"ru",
      .appTaskBarIcon = u"/i",
      .appChannel = u"c",
      .appVersion = u"v",
      .appTaskBarIndex = -3,
      .appTrayInstance = true,
      .appTaskBarCluster = true},
     "{\n\t\"msgInfoType\" : 0,\n\t\"params\" : \n\t{\n\t\t\"appChannel\" : \"c\",\n\t\t\"appGroup\" : \"\\u7ec4\",\n"
     "\t\t\"appLanguage\" : \"ru\",\n\t\t\"appModelId\" : \"M\",\n\t\t\"appName\" : \"A\",\n"
     "\t\t\"appTaskBarCluster\" : true,\n\t\t\"appTaskBarIcon\" : \"/i\",\n\t\t\"appTaskBarIndex\" : -3,\n"
     "\t\t\"appTrayInstance\" : true,\n\t\t\"appVersion\" : \"v\"\n\t},\n\t\"pipeMsgType\" : 1\n}\n"},
};

inline const RecordCase<UserInfo> kUserInfoCases[] = {
    {"signed in",
     kInfoLogin,
     {.bLogin = 1,
      .uid = u"u-1",
      .email = u"a@b.c",
      .cookies = u"k=v",
      .nickName = u"\u5c0f\u660e",
      .avatarUrl = u"https://x/a.png",
      .avatarPath = u"/tmp/a.png",
      .userOriginals = u"{\"id\":1}"},
     "{\n\t\"msgInfoType\" : 1,\n\t\"params\" : \n\t{\n\t\t\"avatarPath\" : \"/tmp/a.png\",\n"
     "\t\t\"avatarUrl\" : \"https://x/a.png\",\n\t\t\"bLogin\" : true,\n\t\t\"cookies\" : \"k=v\",\n"
     "\t\t\"email\" : \"a@b.c\",\n\t\t\"nickName\" : \"\\u5c0f\\u660e\",\n\t\t\"uid\" : \"u-1\",\n"
     "\t\t\"userOriginals\" : \"{\\\"id\\\":1}\"\n\t},\n\t\"pipeMsgType\" : 1\n}\n"},
    {"signed out",
     kInfoLogout,
     {},
     "{\n\t\"msgInfoType\" : 2,\n\t\"params\" : \n\t{\n\t\t\"avatarPath\" : \"\",\n\t\t\"avatarUrl\" : \"\",\n"
     "\t\t\"bLogin\" : false,\n\t\t\"cookies\" : \"\",\n\t\t\"email\" : \"\",\n\t\t\"nickName\" : \"\",\n"
     "\t\t\"uid\" : \"\",\n\t\t\"userOriginals\" : \"\"\n\t},\n\t\"pipeMsgType\" : 1\n}\n"},
    {"a refresh", kInfoUserRefreshed, {.bLogin = 1, .nickName = u"Tester Two"}, nullptr},
};

inline const RecordCase<FunctionQuery> kFunctionQueryCases[] = {
    {"the service's answer for its own function",
     kQueryFunction,
     {.traceID = u"settle", .funcName = u"LoginServer", .behavior = 1},
     "{\n\t\"params\" : \n\t{\n\t\t\"behavior\" : 1,\n\t\t\"funcName\" : \"LoginServer\",\n"
     "\t\t\"traceID\" : \"settle\"\n\t},\n\t\"pipeMsgType\" : 2,\n\t\"queryType\" : 1\n}\n"},
    {"a question", kQueryFunction, {.traceID = u"q", .funcName = u"Other", .behavior = 2}, nullptr},
};

// Payloads that are no envelope: every reader drops them whole.
inline const char* const kRefusedPayloads[] = {
    "",
    "{",
    R"({"pipeMsgType":0,"commandType":3,"params":{"hWnd":12)",
    R"([0,3])",
    R"("pipeMsgType")",
    R"({"commandType":3,"params":{"traceID":"t"}})",
    R"({"pipeMsgType":"0","commandType":3,"params":{"traceID":"t"}})",
    R"({"pipeMsgType":0.5,"commandType":3,"params":{"traceID":"t"}})",
    R"({"pipeMsgType":2147483648,"commandType":3,"params":{"traceID":"t"}})",
    "PIPM",
};

// "params" texts of a wrong shape and what each reader makes of them: keys
// of the wrong type count as absent, a window id beyond 64 signed bits is no
// window.
struct ParamsCase {
  const char* name;
  const char* params;
  WndRequest request;
  WndEvent event;
};

inline const ParamsCase kParamsCases[] = {
    {"params that are no object", R"("traceID")", {}, {}},
    {"keys of the wrong type",
     R"({"hWnd":"12","topmost":1,"traceID":7,"appName":null,"width":"400","height":1.5,"type":"3","appendMsg":false})",
     {},
     {}},
    {"a window id beyond 64 signed bits",
     R"({"hWnd":18446744073709551615,"traceID":"GH78","type":2})",
     {.traceID = u"GH78"},
     {.type = kWndEventLogin, .traceID = u"GH78"}},
    {"a window id below 64 signed bits",
     R"({"hWnd":-10000000000000000000,"traceID":"IJ90"})",
     {.traceID = u"IJ90"},
     {.traceID = u"IJ90"}},
    {"a window id that is no whole number",
     R"({"hWnd":12.5,"traceID":"KL12"})",
     {.traceID = u"KL12"},
     {.traceID = u"KL12"}},
    {"integers beyond 32 bits",
     R"({"traceID":"MN34","width":2147483648,"height":-2147483649,"type":4294967296})",
     {.traceID = u"MN34"},
     {.traceID = u"MN34"}},
    {"unknown keys",
     R"({"traceID":"OP56","colour":"red","hWnd":5})",
     {.hWnd = 5, .traceID = u"OP56"},
     {.hWnd = 5, .traceID = u"OP56"}},
};

// The envelope of command `command` around `params`.
inline std::string CommandWithParams(int command, const char* params) {
  return std::string(R"({"pipeMsgType":0,"commandType":)") + std::to_string(command) + R"(,"params":)" + params + "}";
}

}  // namespace roro_vov_ozo::testing
