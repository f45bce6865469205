#include "loginservice/server/account_user_info.h"

#include "common/text_utils.h"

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
    *record = AccountUserInfo{};
    return;
  }
  record->bLogin = 1;
  record->uid = TextOf(*user, "uid");
  record->email = TextOf(*user, "email");
  record->nickName = TextOf(*user, "display_name");
  record->avatarUrl = TextOf(*user, "avatar_url");
  record->userOriginals = Utf8ToWideString(user->toStyledString());
}
