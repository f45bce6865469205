// The account messages of the user server: the signed-in user's record as
// the pages report it, and the information messages 1-5 and 8 that follow
// each change.
#include "common/log_writer.h"
#include "loginservice/server/nuv_user_server.h"
#include "platform/text/utf.h"

namespace {

constexpr char16_t kModule[] = u"NuvUserServerModule";
constexpr int kTrackLogin = 0;
constexpr int kTrackLogout = 1;

}  // namespace

void NuvUserServer::TrackLoginEvent(int event, const std::u16string& app_name, const char16_t* source) {
  if (!common_page_)
    return;
  if (app_name.empty())
    WriteLog(kLogError, source, __LINE__, u"[%s]appName is empty, track event may be abnormal", kModule);
  common_page_->TrackEvent(event, app_name);
}

void NuvUserServer::FiresLogin(const Json::Value& account) {
  ParseAccountUser(account, &user_info_);
  if (!user_info_.bLogin)
    return;
  BroadcastInfo(kInfoLogin, roro_vov_ozo::UserInfoParamsObject(user_info_));
  PostPageNotify(kPageNotifyLogin);
  if (collaborators_.download_avatar)
    collaborators_.download_avatar(user_info_.avatarUrl);
  const Json::Value* app = account.find("appName", "appName" + 7);
  const std::u16string app_name = app && app->isString() ? vq::text::from_utf8(app->asString()) : std::u16string();
  TrackLoginEvent(kTrackLogin, app_name, u"NuvUserServer::FiresLogin");
}

void NuvUserServer::FiresLogout(const std::u16string& app_name) {
  user_info_ = AccountUserInfo{};
  TrackLoginEvent(kTrackLogout, app_name, u"NuvUserServer::FiresLogout");
  BroadcastInfo(kInfoLogout, roro_vov_ozo::UserInfoParamsObject(user_info_));
  PostPageNotify(kPageNotifyLogout);
}

void NuvUserServer::FiresUserInfo(const Json::Value& account) {
  const bool was_signed_in = user_info_.bLogin;
  const std::u16string old_uid = user_info_.uid;
  ParseAccountUser(account, &user_info_);
  const std::u16string site = collaborators_.account_site ? collaborators_.account_site() : std::u16string();
  if (was_signed_in && !user_info_.bLogin) {
    TrackLoginEvent(kTrackLogout, {}, u"NuvUserServer::FiresUserInfo");
    BroadcastInfo(kInfoLogout, roro_vov_ozo::UserInfoParamsObject(user_info_));
  } else if (!was_signed_in && user_info_.bLogin) {
    TrackLoginEvent(kTrackLogin, {}, u"NuvUserServer::FiresUserInfo");
    RequestCookies(site);
    BroadcastInfo(kInfoLogin, roro_vov_ozo::UserInfoParamsObject(user_info_));
    if (collaborators_.download_avatar)
      collaborators_.download_avatar(user_info_.avatarUrl);
  } else if (was_signed_in && user_info_.bLogin) {
    if (vq::text::equals_ignore_ascii_case(old_uid, user_info_.uid)) {
      BroadcastInfo(kInfoUserRefreshed, roro_vov_ozo::UserInfoParamsObject(user_info_));
    } else {
      // Another user: the old user's cookies must not reach the clients.
      user_info_.cookies.clear();
      RequestCookies(site);
      BroadcastInfo(kInfoUserSwitched, roro_vov_ozo::UserInfoParamsObject(user_info_));
    }
    if (collaborators_.download_avatar)
      collaborators_.download_avatar(user_info_.avatarUrl);
  }
}

void NuvUserServer::SetCookies(const std::u16string& cookies) {
  user_info_.cookies = cookies;
  BroadcastInfo(kInfoCookies, roro_vov_ozo::UserInfoParamsObject(user_info_));
  PostPageNotify(kPageNotifyCookies);
}

void NuvUserServer::SetAvatarPath(const std::u16string& path) {
  if (!user_info_.avatarPath.empty() && vq::text::equals_ignore_case(user_info_.avatarPath, path))
    return;
  user_info_.avatarPath = path;
  BroadcastInfo(kInfoAvatar, roro_vov_ozo::UserInfoParamsObject(user_info_));
}
