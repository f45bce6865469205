#include "platform/net/host_port.h"

#include <arpa/inet.h>

namespace vq::platform {

namespace {

constexpr size_t kMaxNameLength = 253;

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_host_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name.front() == '.' || name.front() == '-')
    return false;
  for (char c : name) {
    if (!is_name_char(c))
      return false;
  }
  return true;
}

bool is_ipv6_address(std::string_view text) {
  if (text.size() >= INET6_ADDRSTRLEN)
    return false;
  const std::string terminated(text);
  in6_addr address{};
  return inet_pton(AF_INET6, terminated.c_str(), &address) == 1;
}

bool parse_port(std::string_view text, uint16_t* port) {
  if (text.empty() || text.size() > 5)
    return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 65535)
    return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

Error invalid(std::string_view text, const char* why) {
  std::string message = "\"";
  message.append(text).append("\" ").append(why);
  return make_error(ErrorKind::invalid, message);
}

}  // namespace

Result<HostPort> parse_host_port(std::string_view text, uint16_t default_port) {
  HostPort out{.port = default_port};
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || !is_ipv6_address(text.substr(1, close - 1)))
      return invalid(text, "has no IPv6 address in its brackets");
    out.host = std::string(text.substr(0, close + 1));
    rest = text.substr(close + 1);
  } else {
    const size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    if (!is_host_name(name))
      return invalid(text, "names no host");
    out.host = std::string(name);
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  if (rest.empty())
    return out;
  if (rest.front() != ':' || !parse_port(rest.substr(1), &out.port))
    return invalid(text, "has no port of 1 to 65535");
  return out;
}

bool is_ipv4_address(std::string_view text) {
  // A NUL inside would end the text early for inet_pton and pass what follows.
  if (text.size() >= INET_ADDRSTRLEN || text.find('\0') != std::string_view::npos)
    return false;
  const std::string terminated(text);
  in_addr address{};
  return inet_pton(AF_INET, terminated.c_str(), &address) == 1;
}

}  // namespace vq::platform
