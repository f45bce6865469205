// The cases of the IPv4 rule (is_ipv4_address in platform/net/host_port.h)
// that every program reading an IPv4 address from its settings runs against
// its own reader, so no program takes an address another refuses.
#pragma once

namespace vq::platform::testing {

struct Ipv4Case {
  const char* text;
  bool address;
};

inline constexpr Ipv4Case kIpv4Cases[] = {
    {"0.0.0.0", true},         {"192.0.2.11", true},
    {"255.255.255.255", true}, {"127.0.0.1", true},
    {"127.255.255.254", true}, {"256.1.1.1", false},
    {"127.0.0.256", false},    {"1.2.3", false},
    {"1.2.3.4.5", false},      {"127.0.0.1.example", false},
    {"01.2.3.4", false},       {"127.0.0.01", false},
    {"0x7f.0.0.1", false},     {"", false},
    {"host.example", false},   {"1.2.3.4:80", false},
    {"1.2.3.-4", false},       {"::1", false},
};

}  // namespace vq::platform::testing
