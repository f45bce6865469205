// The one rule for where a URL points, for the page checks that rest on it
// (is this page the trusted one?) and the addresses cookies are kept under:
//
//   scheme://[userinfo@]host[:port][/?#\...]
//
// The scheme is letters, digits, '+', '-' and '.'; the authority ends at the
// first '/', '?', '#' or '\' (a browser reads '\' as '/' in a web address);
// everything up to its last '@' is userinfo, reported and never taken for
// the host; what follows is a host and port under the host rule
// (host_port.h: a DNS name, IPv4, or IPv6 in brackets; a port of 1 to 65535),
// the scheme's usual port when none is named (0 for a scheme without one).
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/host_port.h"
#include "platform/result/result.h"

namespace vq::platform {

struct UrlAddress {
  std::string scheme;  // as written
  // The URL carried "user@" or "user:password@" before its host. A check of
  // where a page comes from refuses such a URL outright.
  bool has_userinfo = false;
  HostPort host_port;
};

// An error of kind invalid naming what is wrong.
[[nodiscard]] Result<UrlAddress> parse_url_address(std::string_view url);

}  // namespace vq::platform
