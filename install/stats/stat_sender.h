// Sending one statistics event: an HTTPS POST of the event's JSON bytes to
// "/nbmk/x6/ai/pjk.hok" of the statistics host, with "Content-Type:
// application/json" and the statistics user agent, straight to the host
// (never through a proxy). Success is an answer of HTTP 200; anything else
// (no library, no connection, a time-out, any other status) is a failure
// that only the result tells.
//
// The installer and the uninstaller are programs of their own, without
// libZelNetBase beside them: they fill the HTTP table with the libcurl they
// link (platform/zel/zel_net_curl.h).
//
// Settings (current user, "Software\Corvix\Vaultiq\Config", read once per
// process by ProcessStatEndpoint, so that an uninstaller that deletes the
// key still reaches the same service):
//   "statHost"       a host with an optional port (443 without one), by the
//                    rule of platform/net/host_port.h; the built-in host
//                    when the setting breaks it
//   "statUserAgent"  the user agent
//   "caBundle"       the certificate authorities to trust (zel_net.h)
// Any thread; nothing throws.
#pragma once

#include <string>

#include "platform/zel/zel_net.h"

inline constexpr char kStatPath[] = "/nbmk/x6/ai/pjk.hok";
inline constexpr char kDefaultStatHost[] = "stat.vaultiq.invalid";
inline constexpr char kDefaultStatUserAgent[] = "ZuvovudidoRezadud/1.0";
inline constexpr char16_t kStatHostValue[] = u"statHost";
inline constexpr char16_t kStatUserAgentValue[] = u"statUserAgent";

struct StatEndpoint {
  std::string host = kDefaultStatHost;  // "name" or "name:port"
  std::string user_agent = kDefaultStatUserAgent;
  std::string ca_bundle;  // empty: the table's own choice
};

// The endpoint from the settings, with the defaults for what is missing.
StatEndpoint ReadStatEndpoint();
// ReadStatEndpoint of the first call, kept.
const StatEndpoint& ProcessStatEndpoint();

// The process's HTTP table over the linked libcurl, filled and initialised
// once.
ZelNetTable StatNetTable();

// POSTs `body`. A non-empty `server_address` pins the host name to that
// address (the connection goes there, the Host header and the certificate
// check stay the host's). True for HTTP 200.
bool SendStatRequest(const std::string& body, const StatEndpoint& endpoint, const std::string& server_address = {},
                     ZelNetTable table = StatNetTable());
