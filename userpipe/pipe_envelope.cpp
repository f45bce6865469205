#include "userpipe/pipe_envelope.h"

#include "common/text_utils.h"

namespace roro_vov_ozo {

std::u16string BuildPipeEnvelope(int pipe_msg_type, int code, const Json::Value& params) {
  Json::Value root(Json::objectValue);
  root["params"] = params.isNull() ? Json::Value(Json::objectValue) : params;
  root["pipeMsgType"] = pipe_msg_type;
  static const char* const kCodeKeys[] = {"commandType", "msgInfoType", "queryType"};
  if (pipe_msg_type >= 0 && pipe_msg_type <= 2)
    root[kCodeKeys[pipe_msg_type]] = code;
  return Utf8ToWideString(root.toStyledString());
}

}  // namespace roro_vov_ozo
