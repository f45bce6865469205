// The JSON envelope of every account-pipe message, as both ends write it:
// {"params": params, "pipeMsgType": type, <code key>: code}, where the code
// key is "commandType", "msgInfoType" or "queryType" for types 0, 1 and 2
// and absent for any other type. Written in jsoncpp's styled form (tab
// indents, sorted keys, a final newline); readers accept any layout. Any
// thread; no state.
#pragma once

#include <json/json.h>

#include <string>

namespace roro_vov_ozo {

// A null `params` is sent as an empty object.
std::u16string BuildPipeEnvelope(int pipe_msg_type, int code, const Json::Value& params);

}  // namespace roro_vov_ozo
