// The account bar in the main window's title band: "Login" while signed
// out, the avatar and nickname while signed in. A click asks the account
// service (over the account client's pipe) to open its login or account
// window for this window; the bar only logs the service's answer, which
// names the window it opened. The face follows the account client's cached
// user information whenever the client reports a change. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mainapp/scancore/nuv_user_client.h"
#include "userpipe/pipe_records.h"
#include "zuruva.h"

// A request for one of the account service's windows and the service's
// answer; their texts on the pipe are userpipe/pipe_records.h's.
using FuncWndRequest = roro_vov_ozo::WndRequest;
using FuncWndResponse = roro_vov_ozo::WndEvent;

// A fresh trace id: 32 hexadecimal digits.
std::u16string NewTraceId();

class CUserBar final : public NuvUser::IUserClientCtrl {
 public:
  // Sends a command text (UTF-8) to the account service; 0 on success.
  using Sender = std::function<NuvUser::HRESULT(std::string_view text)>;

  // Registers with the account client for the bar's whole life.
  CUserBar();
  ~CUserBar() override;
  CUserBar(const CUserBar&) = delete;
  CUserBar& operator=(const CUserBar&) = delete;

  // Loads the bar into `container`; false when either is missing or the
  // layout does not load. Shows "hb_unlogin" until the first account news.
  bool Init(zuruva::tinywin* wnd, zuruva::IBox* container);
  // Ask the service for its login or account window.
  void doLogin();
  void doAccount();
  // Draws the face of the client's cached user information.
  void UpdateView();

  void OnLogin() override;
  void OnLogout() override { UpdateView(); }
  void OnUserSwitched() override { UpdateView(); }
  void OnUserInfoRefreshed() override { UpdateView(); }
  void OnAvatarChanged() override { UpdateView(); }
  void OnFuncWndResponse(const std::u16string& message) override;

  // Tests put their own pipe in place of the client's; empty: the client's.
  void SetSenderForTesting(Sender sender) { sender_ = std::move(sender); }

 private:
  void SendRequest(int command, const char16_t* source, const char16_t* what);

  zuruva::tinywin* wnd_ = nullptr;
  zuruva::IBox* root_ = nullptr;
  zuruva::ITabBox* user_ = nullptr;
  zuruva::IControl* user_name_ = nullptr;
  zuruva::IControl* head_img_ = nullptr;
  Sender sender_;
};

inline constexpr const char16_t* kUserBarControls[] = {
    u"user", u"hb_unlogin", u"hb_login", u"unlogin_img", u"btn_unlogin", u"head_img", u"user_name",
};
