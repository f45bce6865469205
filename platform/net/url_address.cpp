#include "platform/net/url_address.h"

#include <algorithm>

namespace vq::platform {

namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

uint16_t default_port(std::string_view scheme) {
  struct Known {
    std::string_view scheme;
    uint16_t port;
  };
  static constexpr Known kKnown[] = {{"http", 80}, {"https", 443}, {"ftp", 21}, {"ws", 80}, {"wss", 443}};
  for (const Known& known : kKnown) {
    if (std::ranges::equal(scheme, known.scheme, {}, lower_ascii))
      return known.port;
  }
  return 0;
}

Error refused_url(std::string_view url, const char* why) {
  std::string message = "\"";
  message.append(url).append("\" ").append(why);
  return make_error(ErrorKind::invalid, message);
}

}  // namespace

Result<UrlAddress> parse_url_address(std::string_view url) {
  const size_t separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0 ||
      !std::all_of(url.begin(), url.begin() + static_cast<ptrdiff_t>(separator), is_scheme_char))
    return refused_url(url, "has no scheme");
  UrlAddress out;
  out.scheme = std::string(url.substr(0, separator));
  std::string_view authority = url.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    out.has_userinfo = true;
    authority.remove_prefix(at + 1);
  }
  Result<HostPort> host_port = parse_host_port(authority, default_port(out.scheme));
  if (!host_port)
    return refused_url(url, "has no host and port of the host rule");
  out.host_port = std::move(*host_port);
  return out;
}

}  // namespace vq::platform
