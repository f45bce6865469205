// The account pipe's records and codes as the service names them: the
// service's code spells them without the pipe library's namespace. They are
// declared, read and written in userpipe/pipe_records.h.
#pragma once

#include "userpipe/pipe_records.h"

using roro_vov_ozo::AppCommand;
using roro_vov_ozo::AppInfo;
using roro_vov_ozo::CustomWndRequest;
using roro_vov_ozo::FunctionQuery;
using roro_vov_ozo::WndEvent;
using roro_vov_ozo::WndRequest;

using roro_vov_ozo::kCommandCreateCustomWnd;
using roro_vov_ozo::kCommandFirstCustomWnd;
using roro_vov_ozo::kCommandGetUserInfo;
using roro_vov_ozo::kCommandLogout;
using roro_vov_ozo::kCommandShowAccount;
using roro_vov_ozo::kCommandShowLogin;
using roro_vov_ozo::kCommandWndEvent;
using roro_vov_ozo::kInfoAvatar;
using roro_vov_ozo::kInfoCookies;
using roro_vov_ozo::kInfoLogin;
using roro_vov_ozo::kInfoLogout;
using roro_vov_ozo::kInfoRegisterApp;
using roro_vov_ozo::kInfoUserRefreshed;
using roro_vov_ozo::kInfoUserSwitched;
using roro_vov_ozo::kPipeMsgCommand;
using roro_vov_ozo::kPipeMsgInformation;
using roro_vov_ozo::kPipeMsgQuery;
using roro_vov_ozo::kQueryFunction;
using roro_vov_ozo::kWndEventAccount;
using roro_vov_ozo::kWndEventCustom;
using roro_vov_ozo::kWndEventLogin;
