// The signed-in user as the account pages last reported it, and the
// user-information object that the information messages 1-5 and 8 carry.
// Plain values; any thread.
#pragma once

#include <json/json.h>

#include <string>

struct AccountUserInfo {
  bool bLogin = false;
  std::u16string uid;
  std::u16string email;
  std::u16string cookies;
  std::u16string nickName;
  std::u16string avatarUrl;
  std::u16string avatarPath;
  std::u16string userOriginals;  // the whole "user" object as JSON text

  // Not signed in, every text empty.
  void Clear() { *this = AccountUserInfo{}; }
  friend bool operator==(const AccountUserInfo&, const AccountUserInfo&) = default;
};

// Fills `record` from an account object {"logged_in": true, "user": {"uid",
// "email", "display_name", "avatar_url", ...}}: texts of another type become
// empty, cookies and avatarPath stay. Anything else (not an object, no
// "user" object, "logged_in" not true) clears the record.
void ParseAccountUser(const Json::Value& account, AccountUserInfo* record);

// The user-information object: "bLogin" and the seven texts, always all.
Json::Value UserInfoParamsObject(const AccountUserInfo& record);
// The information message `code` carrying that object.
std::u16string BuildUserInfoParams(const AccountUserInfo& record, int code);
