#include "loginservice/server/account_user_info.h"

#include <utility>

#include "common/text_utils.h"
#include "loginservice/server/pipe_records.h"
#include "userpipe/pipe_envelope.h"

namespace {

std::u16string TextOf(const Json::Value& user, const char* key) {
  const Json::Value& value = user[key];
  return value.isString() ? Utf8ToWideString(value.asString()) : std::u16string();
}

}  // namespace

void ParseAccountUser(const Json::Value& account, AccountUserInfo* record) {
  const Json::Value* user = account.isObject() ? account.find("user", "user" + 4) : nullptr;
  const Json::Value* logged_in = account.isObject() ? account.find("logged_in", "logged_in" + 9) : nullptr;
  if (!user || !user->isObject() || !logged_in || !logged_in->isBool() || !logged_in->asBool()) {
    record->Clear();
    return;
  }
  record->bLogin = true;
  record->uid = TextOf(*user, "uid");
  record->email = TextOf(*user, "email");
  record->nickName = TextOf(*user, "display_name");
  record->avatarUrl = TextOf(*user, "avatar_url");
  record->userOriginals = Utf8ToWideString(user->toStyledString());
}

Json::Value UserInfoParamsObject(const AccountUserInfo& r) {
  Json::Value params(Json::objectValue);
  params["bLogin"] = r.bLogin;
  const std::pair<const char*, const std::u16string*> texts[] = {
      {"uid", &r.uid},
      {"email", &r.email},
      {"cookies", &r.cookies},
      {"nickName", &r.nickName},
      {"avatarUrl", &r.avatarUrl},
      {"avatarPath", &r.avatarPath},
      {"userOriginals", &r.userOriginals},
  };
  for (const auto& [key, text] : texts)
    params[key] = WideToUtf8String(*text);
  return params;
}

std::u16string BuildUserInfoParams(const AccountUserInfo& record, int code) {
  return roro_vov_ozo::BuildPipeEnvelope(kPipeMsgInformation, code, UserInfoParamsObject(record));
}
