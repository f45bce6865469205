// The one rule for a host as the settings of every program write it: a host,
// an optional port, and IPv6 addresses in brackets:
//
//   update.example.com          a DNS name: letters, digits, '-' and '.', at
//                               most 253 characters, not starting with '.'
//                               or '-'
//   203.0.113.10:8443           an IPv4 address (dotted decimal), a port
//   [2001:db8::1]:443           an IPv6 address, only in brackets
//
// A port is 1 to 65535 in decimal, at most five digits. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result/result.h"

namespace vq::platform {

struct HostPort {
  // As it goes into a URL: the name or IPv4 address as written, an IPv6
  // address with its brackets.
  std::string host;
  uint16_t port = 0;  // the default when the text names none
  bool operator==(const HostPort&) const = default;
};

// The host and port of `text`; an error of kind invalid naming what is wrong.
[[nodiscard]] Result<HostPort> parse_host_port(std::string_view text, uint16_t default_port);

// Dotted decimal IPv4, four numbers of 0 to 255 without leading zeros.
[[nodiscard]] bool is_ipv4_address(std::string_view text);

}  // namespace vq::platform
