// The one list of the messages between the browser host and its clients:
// each message is a type named like the message, made from its name, where
// it travels and its arguments in order (a pipe kind and a channel field
// type each, ipc_kinds.h). The types generate everything else:
//
//   M::Encode(values...)         the pipe message, sized once before writing
//   M::PipeSize(values...)       its size in bytes
//   M::Decode(cursor, &values)   the items after the name; false at the
//                                first item of the wrong length
//   M::ToChannel(values)         the channel record's texts, in order
//   M::FromChannel(texts)        and back
//
// View requests and view events carry the view id first. A request name is
// routed by RoutePipeRequest / RouteChannelRequest; the statuses below are
// what the host answers. Any thread; no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "pageipc/ipc_kinds.h"
#include "yybase/base/hresult.h"

namespace pagehost::ipc {

using YY::Base::HRESULT;

// Statuses between the host and its clients.
inline constexpr HRESULT kStatusViewIdInUse = static_cast<HRESULT>(0x800700B7);
inline constexpr HRESULT kStatusViewNotFound = static_cast<HRESULT>(0x80070490);
// ERROR_NO_SYSTEM_RESOURCES: the client has as many views as it may.
inline constexpr HRESULT kStatusTooManyViews = static_cast<HRESULT>(0x800705AA);
inline constexpr HRESULT kStatusUnknownViewRequest = YY::Base::E_NOINTERFACE;

enum class Direction : uint8_t { ToHost, ToClient, Both };
enum class Transport : uint8_t { Pipe = 1, Channel = 2, Both = 3 };
// What the host does with a view request.
enum class ViewAction : uint8_t { NotAViewRequest, Handled, ReadOnly };

struct MessageTraits {
  Direction direction;
  Transport transport;
  ViewAction view_action;
};

template <size_t N>
struct MessageName {
  char text[N];
  constexpr MessageName(const char (&name)[N]) {
    for (size_t i = 0; i < N; ++i)
      text[i] = name[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <MessageName Name, MessageTraits Traits, class... Args>
struct IpcMessageDef {
  static constexpr std::string_view kName = Name.view();
  static constexpr MessageTraits kTraits = Traits;
  static constexpr std::array<ChannelType, sizeof...(Args)> kChannelTypes = {Args::channel...};
  using Values = std::tuple<typename Args::Value...>;

  static size_t PipeSize(const typename Args::Value&... values) {
    return Webarbor::Ipc::kIpcMessageHeaderSize + Webarbor::Ipc::IpcNameItemSize(kName.size()) +
           (size_t{0} + ... + Args::PipeSize(values));
  }
  // Throws YY::Base::Exception E_INVALIDARG beyond a signed 32-bit size.
  static IpcMessage Encode(const typename Args::Value&... values) {
    IpcMessage message;
    Webarbor::Ipc::IpcBeginMessage(message, PipeSize(values...));
    Webarbor::Ipc::IpcWriteName(message, kName.data(), kName.size());
    (Args::Write(message, values), ...);
    Webarbor::Ipc::IpcFinishMessage(message);
    return message;
  }
  static IpcMessage EncodeValues(const Values& values) {
    return std::apply([](const auto&... v) { return Encode(v...); }, values);
  }
  static size_t PipeSizeOfValues(const Values& values) {
    return std::apply([](const auto&... v) { return PipeSize(v...); }, values);
  }
  static bool Decode(IpcItemCursor cursor, Values* out) {
    bool ok = true;
    std::apply([&](auto&... v) { ((ok = ok && ReadOne<Args>(&cursor, &v)), ...); }, *out);
    return ok;
  }
  static std::vector<std::u16string> ToChannel(const Values& values) {
    std::vector<std::u16string> texts;
    texts.reserve(sizeof...(Args));
    std::apply([&](const auto&... v) { (texts.push_back(Args::ToChannel(v)), ...); }, values);
    return texts;
  }
  static Values FromChannel(const std::vector<std::u16string>& texts) {
    Values values;
    size_t i = 0;
    std::apply([&](auto&... v) { ((v = Args::FromChannel(i < texts.size() ? texts[i] : std::u16string()), ++i), ...); },
               values);
    return values;
  }

 private:
  template <class A>
  static bool ReadOne(IpcItemCursor* cursor, typename A::Value* value) {
    const bool ok = A::Read(*cursor, value);
    *cursor = Webarbor::Ipc::NextIpcItem(*cursor);
    return ok;
  }
};

// Shorthands of the table.
namespace table {
using namespace kinds;
using enum ChannelType;
template <class Kind, ChannelType Channel>
using A = Arg<Kind, Channel>;
using Id = A<U32, C_DWORD>;
using Text = A<WStr, C_LPCTSTR>;
using String = A<WStr, C_CString>;
using Int = A<I32, C_int>;
using Bool = A<U32, C_BOOL>;
using Hwnd = A<U64, C_HWND>;
inline constexpr MessageTraits kRequest{Direction::ToHost, Transport::Both, ViewAction::NotAViewRequest};
inline constexpr MessageTraits kAnswered{Direction::Both, Transport::Both, ViewAction::NotAViewRequest};
inline constexpr MessageTraits kChannelRequest{Direction::ToHost, Transport::Channel, ViewAction::NotAViewRequest};
inline constexpr MessageTraits kHostNotice{Direction::ToClient, Transport::Pipe, ViewAction::NotAViewRequest};
inline constexpr MessageTraits kChannelNotice{Direction::ToClient, Transport::Channel, ViewAction::NotAViewRequest};
inline constexpr MessageTraits kView{Direction::ToHost, Transport::Both, ViewAction::Handled};
inline constexpr MessageTraits kViewReadOnly{Direction::ToHost, Transport::Both, ViewAction::ReadOnly};
inline constexpr MessageTraits kEvent{Direction::ToClient, Transport::Both, ViewAction::NotAViewRequest};
}  // namespace table

// Process requests, and the cookie answers that share their names.
using IPC_Process_CreateView = IpcMessageDef<"IPC_Process_CreateView", table::kRequest, table::Id, table::Hwnd,
                                             table::Int, table::Int, table::Int, table::Int, table::String>;
using IPC_Process_SetCookie =
    IpcMessageDef<"IPC_Process_SetCookie", table::kRequest, table::Text, table::Text, table::Text>;
using IPC_Process_SetCookieEx = IpcMessageDef<"IPC_Process_SetCookieEx", table::kRequest, table::Text, table::Text>;
using IPC_Process_GetCookie =
    IpcMessageDef<"IPC_Process_GetCookie", table::kAnswered, table::Text, table::Text, table::Bool>;
using IPC_Process_GetCookieEx =
    IpcMessageDef<"IPC_Process_GetCookieEx", table::kAnswered, table::Text, table::Text, table::Bool, table::Bool>;
using IPC_Process_DeleteCookies =
    IpcMessageDef<"IPC_Process_DeleteCookies", table::kRequest, table::Text, table::Text, table::Text>;
using IPC_Process_SetProxyStyle = IpcMessageDef<"IPC_Process_SetProxyStyle", table::kRequest, table::Int, table::Text>;
using IPC_Process_SetSpecialProxy =
    IpcMessageDef<"IPC_Process_SetSpecialProxy", table::kRequest, table::Text, table::Text>;
using IPC_Process_PassSetForegroundWindow =
    IpcMessageDef<"IPC_Process_PassSetForegroundWindow", table::kChannelRequest, table::Hwnd>;

// Messages the host sends on its own.
using IPC_WebViewServerInstance_OnInitReady =
    IpcMessageDef<"IPC_WebViewServerInstance_OnInitReady", table::kHostNotice,
                  table::A<kinds::OptionalU32, table::C_DWORD>, table::A<kinds::F64, table::C_double>>;
using IPC_WebViewServerInstance_OnTextScaleFactorChanged =
    IpcMessageDef<"IPC_WebViewServerInstance_OnTextScaleFactorChanged", table::kHostNotice,
                  table::A<kinds::F64, table::C_double>>;
using IPC_ProcessHost_OnInitReady =
    IpcMessageDef<"IPC_ProcessHost_OnInitReady", table::kChannelNotice, table::Id, table::Hwnd, table::Int, table::Int>;

// View requests.
using IPC_View_Close = IpcMessageDef<"IPC_View_Close", table::kView, table::Id>;
using IPC_View_Closing = IpcMessageDef<"IPC_View_Closing", table::kViewReadOnly, table::Id, table::Int>;
using IPC_View_Refresh = IpcMessageDef<"IPC_View_Refresh", table::kView, table::Id>;
using IPC_View_Show = IpcMessageDef<"IPC_View_Show", table::kView, table::Id, table::Bool>;
using IPC_View_ShowBrowser = IpcMessageDef<"IPC_View_ShowBrowser", table::kView, table::Id, table::Bool>;
using IPC_View_Active = IpcMessageDef<"IPC_View_Active", table::kView, table::Id, table::Int, table::Bool>;
using IPC_View_Focus = IpcMessageDef<"IPC_View_Focus", table::kView, table::Id>;
using IPC_View_Move =
    IpcMessageDef<"IPC_View_Move", table::kViewReadOnly, table::Id, table::Int, table::Int, table::Int, table::Int>;
using IPC_View_CaptureScreen = IpcMessageDef<"IPC_View_CaptureScreen", table::kViewReadOnly, table::Id>;
using IPC_View_ChangeSize =
    IpcMessageDef<"IPC_View_ChangeSize", table::kView, table::Id, table::Int, table::Int, table::Int, table::Int>;
using IPC_View_UpdatePosition =
    IpcMessageDef<"IPC_View_UpdatePosition", table::kView, table::Id, table::Int, table::Int, table::Int, table::Int>;
using IPC_View_ShowDevTools = IpcMessageDef<"IPC_View_ShowDevTools", table::kView, table::Id, table::Hwnd, table::Int,
                                            table::Int, table::Int, table::Int>;
using IPC_View_CloseDevTools = IpcMessageDef<"IPC_View_CloseDevTools", table::kView, table::Id>;
using IPC_View_Navigate = IpcMessageDef<"IPC_View_Navigate", table::kView, table::Id, table::String, table::Int>;
using IPC_View_NavigateFlashGame =
    IpcMessageDef<"IPC_View_NavigateFlashGame", table::kViewReadOnly, table::Id, table::String, table::String>;
using IPC_View_NavigateGameArena = IpcMessageDef<"IPC_View_NavigateGameArena", table::kViewReadOnly, table::Id,
                                                 table::String, table::String, table::String, table::String>;
using IPC_View_Back = IpcMessageDef<"IPC_View_Back", table::kView, table::Id>;
using IPC_View_Forward = IpcMessageDef<"IPC_View_Forward", table::kView, table::Id>;
using IPC_View_ExecScript = IpcMessageDef<"IPC_View_ExecScript", table::kView, table::Id, table::String, table::Int>;
using IPC_View_ExecScriptEx =
    IpcMessageDef<"IPC_View_ExecScriptEx", table::kView, table::Id, table::String, table::Int>;
using IPC_View_ExecScriptWhenDocumentReady =
    IpcMessageDef<"IPC_View_ExecScriptWhenDocumentReady", table::kViewReadOnly, table::Id, table::String, table::Int>;
using IPC_View_AutoRefresh = IpcMessageDef<"IPC_View_AutoRefresh", table::kViewReadOnly, table::Id, table::Int>;
using IPC_View_Pause = IpcMessageDef<"IPC_View_Pause", table::kViewReadOnly, table::Id, table::Int>;
using IPC_View_Zoom = IpcMessageDef<"IPC_View_Zoom", table::kViewReadOnly, table::Id, table::Int>;
using IPC_View_Mute = IpcMessageDef<"IPC_View_Mute", table::kViewReadOnly, table::Id, table::Bool>;
using IPC_View_Restart = IpcMessageDef<"IPC_View_Restart", table::kViewReadOnly, table::Id>;
using IPC_View_ChangeSpeed =
    IpcMessageDef<"IPC_View_ChangeSpeed", table::kViewReadOnly, table::Id, table::A<kinds::F64, table::C_double>>;
using IPC_View_OnLoginEnd = IpcMessageDef<"IPC_View_OnLoginEnd", table::kView, table::Id, table::String, table::String>;
using IPC_View_SetLANGameState = IpcMessageDef<"IPC_View_SetLANGameState", table::kView, table::Id, table::String>;
using IPC_View_RegisterKeyboardEvent = IpcMessageDef<"IPC_View_RegisterKeyboardEvent", table::kView, table::Id,
                                                     table::A<kinds::U32, table::C_DWORD>, table::Bool>;
using IPC_View_AcceptDragFileEvent =
    IpcMessageDef<"IPC_View_AcceptDragFileEvent", table::kView, table::Id, table::Bool>;
using IPC_View_SetWindowPos = IpcMessageDef<"IPC_View_SetWindowPos", table::kView, table::Id, table::Hwnd, table::Int,
                                            table::Int, table::Int, table::Int, table::A<kinds::U32, table::C_DWORD>>;
using IPC_View_BlockWindowFocus = IpcMessageDef<"IPC_View_BlockWindowFocus", table::kView, table::Id, table::Bool>;
using IPC_View_PostMessageW =
    IpcMessageDef<"IPC_View_PostMessageW", table::kView, table::Id, table::A<kinds::U32, table::C_DWORD>,
                  table::A<kinds::U32, table::C_DWORD>, table::A<kinds::I32, table::C_LONG>>;
using IPC_View_SetWindowTextW = IpcMessageDef<"IPC_View_SetWindowTextW", table::kView, table::Id, table::String>;

// View events.
using IPC_ViewHost_OnInitViewReady =
    IpcMessageDef<"IPC_ViewHost_OnInitViewReady", table::kEvent, table::Id, table::Hwnd>;
using IPC_ViewHost_OnNewWindow3 =
    IpcMessageDef<"IPC_ViewHost_OnNewWindow3", table::kEvent, table::Id, table::A<kinds::I32, table::C_LONG>,
                  table::A<kinds::Empty, table::C_LPBOOL>, table::A<kinds::U32, table::C_DWORD>, table::Text,
                  table::Text>;
using IPC_ViewHost_OnDocumentComplete = IpcMessageDef<"IPC_ViewHost_OnDocumentComplete", table::kEvent, table::Id,
                                                      table::A<kinds::Empty, table::C_LPDISPATCH>, table::Text>;
using IPC_ViewHost_OnNavigateError =
    IpcMessageDef<"IPC_ViewHost_OnNavigateError", table::kEvent, table::Id, table::A<kinds::Empty, table::C_LPDISPATCH>,
                  table::Text, table::Text, table::Int, table::A<kinds::Empty, table::C_LPBOOL>>;
using IPC_ViewHost_OnTitleChange = IpcMessageDef<"IPC_ViewHost_OnTitleChange", table::kEvent, table::Id, table::Text>;
using IPC_ViewHost_OnCommandStateChange = IpcMessageDef<"IPC_ViewHost_OnCommandStateChange", table::kEvent, table::Id,
                                                        table::Int, table::A<kinds::U8, table::C_BOOL>>;
using IPC_ViewHost_OnUrlChange = IpcMessageDef<"IPC_ViewHost_OnUrlChange", table::kEvent, table::Id, table::Text>;
using IPC_ViewHost_AppCmdInvoke = IpcMessageDef<"IPC_ViewHost_AppCmdInvoke", table::kEvent, table::Id, table::Text,
                                                table::Text, table::Text, table::Text>;
using IPC_ViewHost_OnDragEnter = IpcMessageDef<"IPC_ViewHost_OnDragEnter", table::kEvent, table::Id, table::Text>;
using IPC_ViewHost_OnOpenUrlForTab =
    IpcMessageDef<"IPC_ViewHost_OnOpenUrlForTab", table::kEvent, table::Id, table::Text>;
using IPC_ViewHost_OnDownloadUrl = IpcMessageDef<"IPC_ViewHost_OnDownloadUrl", table::kEvent, table::Id, table::Text>;
using IPC_ViewHost_OnKeyBoard =
    IpcMessageDef<"IPC_ViewHost_OnKeyBoard", table::kEvent, table::Id, table::A<kinds::U32, table::C_DWORD>>;
using IPC_ViewHost_AcceptDragFileEventCallBack =
    IpcMessageDef<"IPC_ViewHost_AcceptDragFileEventCallBack", table::kEvent, table::Id, table::Bool>;
using IPC_ViewHost_OnDropFiles =
    IpcMessageDef<"IPC_ViewHost_OnDropFiles", table::kEvent, table::Id, table::A<kinds::U32, table::C_DWORD>,
                  table::A<kinds::U32, table::C_DWORD>, table::String>;
using IPC_ViewHost_OnRenderGone = IpcMessageDef<"IPC_ViewHost_OnRenderGone", table::kEvent, table::Id>;
using IPC_ViewHost_OnDpiChanged =
    IpcMessageDef<"IPC_ViewHost_OnDpiChanged", table::kEvent, table::Id, table::A<kinds::U32, table::C_DWORD>>;
using IPC_ViewHost_OnAppWindowDestory = IpcMessageDef<"IPC_ViewHost_OnAppWindowDestory", table::kEvent, table::Id>;
using IPC_ViewHost_OnAppWindowClose =
    IpcMessageDef<"IPC_ViewHost_OnAppWindowClose", table::kEvent, table::Id, table::A<kinds::U32, table::C_DWORD>>;
using IPC_ViewHost_OnDisplayChange =
    IpcMessageDef<"IPC_ViewHost_OnDisplayChange", table::kEvent, table::Id, table::A<kinds::U64, table::C_DWORD>,
                  table::A<kinds::U16, table::C_DWORD>, table::A<kinds::U16, table::C_DWORD>>;
using IPC_ViewHost_OnDidNavigateMainFrame =
    IpcMessageDef<"IPC_ViewHost_OnDidNavigateMainFrame", table::kEvent, table::Id, table::Text>;
using IPC_ViewHost_OnMainFrameLoadCompleted =
    IpcMessageDef<"IPC_ViewHost_OnMainFrameLoadCompleted", table::kEvent, table::Id, table::Text, table::Text,
                  table::A<kinds::U32, table::C_DWORD>, table::A<kinds::I32, table::C_LONG>>;

template <class... Messages>
struct MessageList {
  static constexpr size_t kCount = sizeof...(Messages);
  // Calls f.template operator()<M>() for each message, in order.
  template <class F>
  static void ForEach(F&& f) {
    (f.template operator()<Messages>(), ...);
  }
};

using Catalogue = MessageList<
    IPC_Process_CreateView, IPC_Process_SetCookie, IPC_Process_SetCookieEx, IPC_Process_GetCookie,
    IPC_Process_GetCookieEx, IPC_Process_DeleteCookies, IPC_Process_SetProxyStyle, IPC_Process_SetSpecialProxy,
    IPC_Process_PassSetForegroundWindow, IPC_WebViewServerInstance_OnInitReady,
    IPC_WebViewServerInstance_OnTextScaleFactorChanged, IPC_ProcessHost_OnInitReady, IPC_View_Close, IPC_View_Closing,
    IPC_View_Refresh, IPC_View_Show, IPC_View_ShowBrowser, IPC_View_Active, IPC_View_Focus, IPC_View_Move,
    IPC_View_CaptureScreen, IPC_View_ChangeSize, IPC_View_UpdatePosition, IPC_View_ShowDevTools, IPC_View_CloseDevTools,
    IPC_View_Navigate, IPC_View_NavigateFlashGame, IPC_View_NavigateGameArena, IPC_View_Back, IPC_View_Forward,
    IPC_View_ExecScript, IPC_View_ExecScriptEx, IPC_View_ExecScriptWhenDocumentReady, IPC_View_AutoRefresh,
    IPC_View_Pause, IPC_View_Zoom, IPC_View_Mute, IPC_View_Restart, IPC_View_ChangeSpeed, IPC_View_OnLoginEnd,
    IPC_View_SetLANGameState, IPC_View_RegisterKeyboardEvent, IPC_View_AcceptDragFileEvent, IPC_View_SetWindowPos,
    IPC_View_BlockWindowFocus, IPC_View_PostMessageW, IPC_View_SetWindowTextW, IPC_ViewHost_OnInitViewReady,
    IPC_ViewHost_OnNewWindow3, IPC_ViewHost_OnDocumentComplete, IPC_ViewHost_OnNavigateError,
    IPC_ViewHost_OnTitleChange, IPC_ViewHost_OnCommandStateChange, IPC_ViewHost_OnUrlChange, IPC_ViewHost_AppCmdInvoke,
    IPC_ViewHost_OnDragEnter, IPC_ViewHost_OnOpenUrlForTab, IPC_ViewHost_OnDownloadUrl, IPC_ViewHost_OnKeyBoard,
    IPC_ViewHost_AcceptDragFileEventCallBack, IPC_ViewHost_OnDropFiles, IPC_ViewHost_OnRenderGone,
    IPC_ViewHost_OnDpiChanged, IPC_ViewHost_OnAppWindowDestory, IPC_ViewHost_OnAppWindowClose,
    IPC_ViewHost_OnDisplayChange, IPC_ViewHost_OnDidNavigateMainFrame, IPC_ViewHost_OnMainFrameLoadCompleted>;

struct MessageInfo {
  std::string_view name;
  MessageTraits traits;
  size_t argument_count;
};

// The catalogue entry of a name (exact, case-sensitive); null when none.
const MessageInfo* FindIpcMessage(std::string_view name);

// Where a request received on the pipe goes: the exact name
// "IPC_Process_CreateView" first, then the prefixes "IPC_Process_" and
// "IPC_View_"; anything else is not handled (E_NOTIMPL).
enum class PipeRoute : uint8_t { CreateView, Process, View, NotHandled };
PipeRoute RoutePipeRequest(std::string_view name);

// On the channel: "IPC_Process_" and "IPC_Loginenrol_" are process requests,
// "IPC_View_" view requests; anything else is dropped.
enum class ChannelRoute : uint8_t { Process, View, Dropped };
ChannelRoute RouteChannelRequest(std::u16string_view name);

// The view id of a view request on the pipe: the first item after the name,
// read as 0 when missing or empty. False (the request is not handled) for
// an item of another length than 4.
bool ReadViewId(const IpcItemCursor& first_argument, uint32_t* id);

// The status of a view request for a view that exists: 0 for a name of the
// catalogue's view requests (its arguments still to be read), else
// kStatusUnknownViewRequest.
HRESULT ViewRequestStatus(std::string_view name);

}  // namespace pagehost::ipc
