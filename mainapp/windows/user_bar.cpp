#include "mainapp/windows/user_bar.h"

#include <json/json.h>

#include <utility>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "userpipe/pipe_envelope.h"
#include "zuruva/core/events.h"

namespace {

void SetIfNotEmpty(Json::Value& params, const char* key, const std::u16string& text) {
  if (!text.empty())
    params[key] = vq::text::to_utf8(text);
}

}  // namespace

std::u16string BuildFuncWndCommand(int command, const FuncWndRequest& request) {
  Json::Value params(Json::objectValue);
  params["width"] = request.width;
  params["height"] = request.height;
  params["topmost"] = request.topmost;
  if (request.hWnd != 0)
    params["hWnd"] = Json::UInt64(request.hWnd);
  SetIfNotEmpty(params, "traceID", request.traceID);
  SetIfNotEmpty(params, "appName", request.appName);
  SetIfNotEmpty(params, "appGroup", request.appGroup);
  SetIfNotEmpty(params, "wndTitle", request.wndTitle);
  SetIfNotEmpty(params, "urlAppend", request.urlAppend);
  return roro_vov_ozo::BuildPipeEnvelope(0, command, params);
}

FuncWndResponse ParseFuncWndResponse(const std::u16string& message) {
  FuncWndResponse response;
  Json::Value root;
  const std::string text = vq::text::to_utf8(message);
  if (!NuvUser::ParsePipeJson(text.data(), text.size(), root) || !root.isObject())
    return response;
  const Json::Value& params = root["params"];
  if (!params.isObject())
    return response;
  if (params["hWnd"].isInt64())
    response.hWnd = params["hWnd"].asInt64();
  if (params["type"].isInt())
    response.type = params["type"].asInt();
  if (params["traceID"].isString())
    response.traceID = vq::text::from_utf8(params["traceID"].asString());
  if (params["appendMsg"].isString())
    response.appendMsg = vq::text::from_utf8(params["appendMsg"].asString());
  return response;
}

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

void CUserBar::doLogin() { SendRequest(kFuncWndLogin, u"CUserBar::doLogin", u"DoLogin"); }

void CUserBar::doAccount() { SendRequest(kFuncWndAccount, u"CUserBar::doAccount", u"DoAccount"); }

void CUserBar::SendRequest(int command, const char16_t* source, const char16_t* what) {
  NuvUser::NuvUserClient& client = NuvUser::NuvUserClient::GetInstance();
  FuncWndRequest request;
  request.hWnd = wnd_ != nullptr ? vq::win::native_window_id(wnd_->GetHwnd()) : 0;
  request.traceID = NewTraceId();
  request.appName = client.app_info.name;
  request.appGroup = client.app_info.group;
  const std::string text = WideToUtf8String(BuildFuncWndCommand(command, request));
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
  const FuncWndResponse response = ParseFuncWndResponse(message);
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
