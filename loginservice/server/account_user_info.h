// The signed-in user as the account pages last reported it. Its messages to
// the clients are written by userpipe/pipe_records.h. Plain values; any
// thread.
#pragma once

#include <json/json.h>

#include "userpipe/pipe_records.h"

// The pipe's user record (userpipe/pipe_records.h), as the service keeps it.
using AccountUserInfo = roro_vov_ozo::UserInfo;

// Fills `record` from an account object {"logged_in": true, "user": {"uid",
// "email", "display_name", "avatar_url", ...}}: texts of another type become
// empty, cookies and avatarPath stay. Anything else (not an object, no
// "user" object, "logged_in" not true) clears the record.
void ParseAccountUser(const Json::Value& account, AccountUserInfo* record);
