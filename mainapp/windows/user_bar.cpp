#include "mainapp/windows/user_bar.h"

#include <utility>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "platform/window/window.h"
#include "zuruva/core/events.h"

std::u16string NewTraceId() { return NewGuidDigits(); }

CUserBar::CUserBar() { NuvUser::NuvUserClient::GetInstance().AddObserver(this); }

CUserBar::~CUserBar() {
  NuvUser::NuvUserClient::GetInstance().RemoveObserver(this);
  if (wnd_ == nullptr)
    return;
  // The window may outlive the bar: its handlers must not reach it.
  for (const char16_t* name : {u"unlogin_img", u"btn_unlogin", u"head_img", u"user_name"})
    wnd_->Bind(name, zuruva::EVENT_CLICK, nullptr);
}

bool CUserBar::Init(zuruva::tinywin* wnd, zuruva::IBox* container) {
  if (wnd == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/UserBar/UserBar.xml");
  if (root_ == nullptr)
    return false;
  if (!container->Add(root_)) {
    root_ = nullptr;
    return false;
  }
  wnd_ = wnd;
  user_ = root_->FindTabBox(u"user");
  user_name_ = root_->FindControl(u"user_name");
  head_img_ = root_->FindControl(u"head_img");
  for (const char16_t* name : {u"unlogin_img", u"btn_unlogin"})
    wnd_->Bind(name, zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { doLogin(); });
  for (const char16_t* name : {u"head_img", u"user_name"})
    wnd_->Bind(name, zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { doAccount(); });
  return true;
}

void CUserBar::doLogin() { SendRequest(roro_vov_ozo::kCommandShowLogin, u"CUserBar::doLogin", u"DoLogin"); }

void CUserBar::doAccount() { SendRequest(roro_vov_ozo::kCommandShowAccount, u"CUserBar::doAccount", u"DoAccount"); }

void CUserBar::SendRequest(int command, const char16_t* source, const char16_t* what) {
  NuvUser::NuvUserClient& client = NuvUser::NuvUserClient::GetInstance();
  FuncWndRequest request;
  request.hWnd = wnd_ != nullptr ? roro_vov_ozo::PipeWindowId(vq::win::native_window_id(wnd_->GetHwnd())) : 0;
  request.traceID = NewTraceId();
  request.appName = client.app_info.appName;
  request.appGroup = client.app_info.appGroup;
  const std::string text = WideToUtf8String(roro_vov_ozo::BuildFuncWndCommand(command, request));
  const NuvUser::HRESULT result = sender_ ? sender_(text) : client.Send(text);
  if (result == 0)
    WriteLog(kLogTrace, source, __LINE__, u"%s success with %s", what, request.traceID);
  else
    WriteLog(kLogError, source, __LINE__, u"%s failed", what);
}

void CUserBar::OnLogin() {
  TelemetryHelper::GetInstance().EvPrintSpecialLog(u"client_login", u"");
  UpdateView();
}

void CUserBar::OnFuncWndResponse(const std::u16string& message) {
  // Only the trace id and the window id: the answer may carry user data.
  const FuncWndResponse response = roro_vov_ozo::ParseFuncWndResponse(message);
  if (response.hWnd > 0 && vq::win::native_window_exists(static_cast<uint64_t>(response.hWnd)))
    WriteLog(kLogTrace, u"CUserBar::OnFuncWndResponse", __LINE__, u"DoFuncWnd success with %I64X %s", response.hWnd,
             response.traceID);
  else
    WriteLog(kLogError, u"CUserBar::OnFuncWndResponse", __LINE__, u"DoFuncWnd failed with %s", response.traceID);
}

void CUserBar::UpdateView() {
  if (user_ == nullptr || user_name_ == nullptr || head_img_ == nullptr)
    return;
  const NuvUser::UserInfo info = NuvUser::NuvUserClient::GetInstance().GetUserInfo();
  if (info.bLogin == 0) {
    user_->SelectItem(u"hb_unlogin");
    return;
  }
  user_->SelectItem(u"hb_login");
  if (auto* name = dynamic_cast<zuruva::ILabel*>(user_name_); name != nullptr)
    name->SetText(info.nickName.c_str());
  user_name_->SetToolTipText(info.nickName.c_str());
  // Without a picture of its own the layout's default avatar stays.
  if (!info.avatarPath.empty())
    head_img_->SetBkImage(info.avatarPath.c_str());
}
