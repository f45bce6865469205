// The cookie and proxy requests of a page client, as commands of the
// engine's host object (EngineHostObject::ExecuteCommand) with their records
// (chrome_shell.h).
//
// Addresses: a request's address is split as a URL (scheme, host, port; the
// scheme's usual port when it has none) and, where the engine wants it
// rebuilt, written back as "scheme://host:port/". A request whose address
// does not split does nothing. Texts go into the records' fixed fields as
// UTF-8 with a terminating zero; a request with a text that does not fit its
// field is dropped with a log line, since a cut cookie would be a wrong one
// (the proxy texts alone are cut to their fields, as the engine expects).
// The value of a long cookie (command 7) is handed over for the call only:
// the engine copies it.
//
// Each operation returns true when it gave the engine its command(s). Any
// thread that may call the engine; no state beyond the host object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pagehost/chrome_shell.h"

namespace pagehost {

struct CookieAddress {
  std::u16string scheme;
  std::u16string host;
  uint16_t port = 0;
  // "scheme://host:port/".
  std::u16string Text() const;
};

// Split under the URL rule (platform/net/url_address.h): userinfo dropped,
// the host under the host rule, a port of 1 to 65535; nothing for a text the
// rule refuses.
std::optional<CookieAddress> CrackCookieAddress(std::u16string_view url);

class EngineCommands {
 public:
  // Values of fewer UTF-8 bytes than `short_value_below` go in the short
  // record (command 1), longer ones through command 7.
  EngineCommands(EngineHostObject* host, size_t short_value_below)
      : host_(host), short_value_below_(short_value_below) {}

  // `cookie` is "name=value"; nothing without a name or a value.
  bool SetCookie(std::u16string_view url, std::u16string_view cookie);
  // Every cookie of the cookie lines (cookie_text.h), for the URL's host.
  bool SetCookieEx(std::u16string_view url, std::u16string_view cookie_lines);
  bool GetCookie(std::u16string_view url, bool flag);
  bool GetCookieEx(std::u16string_view name, std::u16string_view url, bool first_flag, bool second_flag);
  bool DeleteCookie(std::u16string_view url, std::u16string_view name);
  // Styles below -2 are ignored.
  bool SetProxyStyle(int32_t style);
  // Style 0, then the special proxy.
  bool SetSpecialProxy(std::u16string_view first, std::u16string_view second);

 private:
  EngineHostObject* const host_;
  const size_t short_value_below_;
};

}  // namespace pagehost
