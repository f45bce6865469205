// The process requests of a client that become engine commands (cookies and
// proxies, engine_commands.h), decoded from either transport: the page
// server's pipe or the render process's channel. Each answers 0 once
// decoded, whatever the engine was given; nothing is replied on success.
//
// A cookie read is answered later by the engine; the request tells its
// caller what was asked (CookieQuery), so the answer can go to whoever asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pagehost/engine_commands.h"
#include "pageipc/ipc_message.h"
#include "yybase/base/hresult.h"

namespace pagehost {

// A cookie read handed to the engine: its answer comes as engine event
// `event` (2 or 23) for `url`.
struct CookieQuery {
  int32_t event = 0;
  std::u16string url;
  std::u16string name;  // event 23 only
};

// A request arrived on the pipe: false when `name` is none of these
// requests (left unhandled). Otherwise *status is E_INVALIDARG when its
// items do not decode, else 0, and `query` is set for a cookie read the
// engine was given.
bool RunPipeProcessRequest(EngineCommands& commands, std::string_view name,
                           const Webarbor::Ipc::IpcItemCursor& arguments, YY::Base::HRESULT* status,
                           std::optional<CookieQuery>* query);
// The same from the channel, whose missing fields read as empty or 0.
bool RunChannelProcessRequest(EngineCommands& commands, std::u16string_view name,
                              const std::vector<std::u16string>& fields);

}  // namespace pagehost
