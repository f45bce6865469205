// Small operations of the account service that its start-up, the managers,
// the browser sign-in and the page windows share: trace ids, the taskbar
// identity, names of this system, the parameters every signed account
// request carries, and reading text sets out of JSON. Results that cannot
// change are computed once and kept. Any thread.
#pragma once

#include <json/json.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

inline constexpr char16_t kAppModelIdPrefix[] = u"Zel_NuvLoginServerAppModuleID";

// 32 upper-case hexadecimal digits of a new random GUID.
std::u16string NewTraceId();
// The taskbar identity of a client application's windows:
// "Zel_NuvLoginServerAppModuleID_" + the application's name.
std::u16string BuildAppModelId(std::u16string_view app_name);
// The host name, at most 16 characters; kept once not empty.
std::u16string GetComputerNameText();
// The distribution's name as os-release gives it (PRETTY_NAME); kept once
// not empty.
std::u16string GetOsName();

// "rand" (six random digits), "timestamp" (seconds since 1970), "m2" and
// "mid" (the machine identifiers), "sysver" (the system's version, three
// numbers), "arch" ("x64") and "version" (this program's file version),
// computed at the first call.
using RequestParams = std::map<std::u16string, std::u16string>;
const RequestParams& GetCommonRequestParams();

// Adds the texts of a JSON array (strings, and numbers as their decimal
// text) to `out`; anything but an array adds nothing.
void JsonArrayToStringSet(const Json::Value& value, std::set<std::u16string>* out);
