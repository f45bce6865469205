#include "pagehost/process_requests.h"

#include <algorithm>
#include <type_traits>

#include "pageipc/ipc_catalogue.h"

namespace pagehost {

namespace {

using namespace pagehost::ipc;

template <class... Messages>
struct RequestList {
  template <class F>
  static bool FindAndRun(std::string_view name, F&& f) {
    return ((name == Messages::kName && (f.template operator()<Messages>(), true)) || ...);
  }
};

using CommandRequests =
    RequestList<IPC_Process_SetCookie, IPC_Process_SetCookieEx, IPC_Process_GetCookie, IPC_Process_GetCookieEx,
                IPC_Process_DeleteCookies, IPC_Process_SetProxyStyle, IPC_Process_SetSpecialProxy>;

// Gives the engine the command(s) of request M; the cookie read it asked
// for, if any.
template <class M>
std::optional<CookieQuery> Apply(EngineCommands& commands, const typename M::Values& v) {
  using std::get;
  if constexpr (std::is_same_v<M, IPC_Process_SetCookie>) {
    commands.SetCookie(get<1>(v), get<2>(v));
  } else if constexpr (std::is_same_v<M, IPC_Process_SetCookieEx>) {
    commands.SetCookieEx(get<0>(v), get<1>(v));
  } else if constexpr (std::is_same_v<M, IPC_Process_GetCookie>) {
    if (commands.GetCookie(get<1>(v), get<2>(v) != 0))
      return CookieQuery{kEngineGetCookieResult, get<1>(v), {}};
  } else if constexpr (std::is_same_v<M, IPC_Process_GetCookieEx>) {
    if (commands.GetCookieEx(get<0>(v), get<1>(v), get<2>(v) != 0, get<3>(v) != 0))
      return CookieQuery{kEngineGetCookieExResult, get<1>(v), get<0>(v)};
  } else if constexpr (std::is_same_v<M, IPC_Process_DeleteCookies>) {
    commands.DeleteCookie(get<1>(v), get<2>(v));
  } else if constexpr (std::is_same_v<M, IPC_Process_SetProxyStyle>) {
    commands.SetProxyStyle(get<0>(v));
  } else {
    static_assert(std::is_same_v<M, IPC_Process_SetSpecialProxy>);
    commands.SetSpecialProxy(get<0>(v), get<1>(v));
  }
  return std::nullopt;
}

}  // namespace

bool RunPipeProcessRequest(EngineCommands& commands, std::string_view name,
                           const Webarbor::Ipc::IpcItemCursor& arguments, YY::Base::HRESULT* status,
                           std::optional<CookieQuery>* query) {
  query->reset();
  return CommandRequests::FindAndRun(name, [&]<class M>() {
    typename M::Values values{};
    if (!M::Decode(arguments, &values)) {
      *status = YY::Base::E_INVALIDARG;
      return;
    }
    *status = YY::Base::S_OK;
    *query = Apply<M>(commands, values);
  });
}

bool RunChannelProcessRequest(EngineCommands& commands, std::u16string_view name,
                              const std::vector<std::u16string>& fields) {
  if (!std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; }))
    return false;  // no request has such a name
  const std::string narrow(name.begin(), name.end());
  return CommandRequests::FindAndRun(narrow, [&]<class M>() { Apply<M>(commands, M::FromChannel(fields)); });
}

}  // namespace pagehost
