// The cases of the host rule (platform/net/host_port.h) that every program
// reading a host from its settings runs against its own reader, so no
// program accepts a host another refuses. The default port is 443.
#pragma once

#include <cstdint>

namespace vq::platform::testing {

struct HostPortCase {
  const char* text;
  bool usable;
  const char* host;  // when usable
  uint16_t port;     // when usable
};

inline constexpr uint16_t kHostPortDefault = 443;

inline constexpr HostPortCase kHostPortCases[] = {
    {"update.example.com", true, "update.example.com", 443},
    {"update.example.com:8443", true, "update.example.com", 8443},
    {"Mixed-Case.Example", true, "Mixed-Case.Example", 443},
    {"localhost:1", true, "localhost", 1},
    {"host:65535", true, "host", 65535},
    {"203.0.113.10", true, "203.0.113.10", 443},
    {"203.0.113.10:8080", true, "203.0.113.10", 8080},
    {"[2001:db8::1]", true, "[2001:db8::1]", 443},
    {"[::1]:8443", true, "[::1]", 8443},
    {"", false, "", 0},
    {":443", false, "", 0},
    {"host:", false, "", 0},
    {"host:0", false, "", 0},
    {"host:65536", false, "", 0},
    {"host:123456", false, "", 0},
    {"host:+80", false, "", 0},
    {"host:80:81", false, "", 0},
    {"-host", false, "", 0},
    {".host", false, "", 0},
    {"ho st", false, "", 0},
    {"host/path", false, "", 0},
    {"user@host", false, "", 0},
    {"2001:db8::1", false, "", 0},  // IPv6 only in brackets
    {"[2001:db8::1", false, "", 0},
    {"[not-v6]:443", false, "", 0},
    {"[::1]x", false, "", 0},
    {"[::1]:", false, "", 0},
};

}  // namespace vq::platform::testing
