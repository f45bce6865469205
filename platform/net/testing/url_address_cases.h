// The cases of the URL rule (platform/net/url_address.h) that every reader
// of where a URL points runs against its own reader, so no check of a page's
// origin reads a host other than the one cookies are kept under. A reader
// that refuses userinfo refuses the cases that have it.
#pragma once

#include <cstdint>

namespace vq::platform::testing {

struct UrlAddressCase {
  const char* url;
  bool usable;
  const char* scheme;  // the rest when usable
  bool userinfo;
  const char* host;
  uint16_t port;
};

inline constexpr UrlAddressCase kUrlAddressCases[] = {
    {"https://a.test/path?q", true, "https", false, "a.test", 443},
    {"http://a.test", true, "http", false, "a.test", 80},
    {"HTTP://A.Test:8080/x", true, "HTTP", false, "A.Test", 8080},
    {"https://a.test:1/", true, "https", false, "a.test", 1},
    {"https://a.test:65535#x", true, "https", false, "a.test", 65535},
    {"http://[::1]:81/", true, "http", false, "[::1]", 81},
    {"https://203.0.113.10?q", true, "https", false, "203.0.113.10", 443},
    {"custom://host/", true, "custom", false, "host", 0},
    // Userinfo ends at the last '@'; the host is what follows, as a browser reads it.
    {"http://user:pw@a.test:8080/x", true, "http", true, "a.test", 8080},
    {"https://trusted.test@evil.test/", true, "https", true, "evil.test", 443},
    {"https://trusted.test:443@evil.test/", true, "https", true, "evil.test", 443},
    {"https://a@trusted.test@evil.test/", true, "https", true, "evil.test", 443},
    // The authority ends before any '@' in the path, query or fragment.
    {"https://evil.test/@trusted.test/", true, "https", false, "evil.test", 443},
    {"https://evil.test\\@trusted.test/", true, "https", false, "evil.test", 443},
    {"https://evil.test?@trusted.test", true, "https", false, "evil.test", 443},
    {"https://evil.test#@trusted.test", true, "https", false, "evil.test", 443},
    {"", false, "", false, "", 0},
    {"a.test/path", false, "", false, "", 0},
    {"://a.test/", false, "", false, "", 0},
    {"ht tp://a.test/", false, "", false, "", 0},
    {"http:///path", false, "", false, "", 0},
    {"https://user@/", false, "", false, "", 0},
    {"http://a.test:/", false, "", false, "", 0},
    {"http://a.test:0/", false, "", false, "", 0},
    {"http://a.test:65536/", false, "", false, "", 0},
    {"http://a.test:000080/", false, "", false, "", 0},
    {"http://a.test:8o/", false, "", false, "", 0},
    {"http://a.test:80:81/", false, "", false, "", 0},
    {"http://[::1/", false, "", false, "", 0},
    {"http://::1/", false, "", false, "", 0},
    {"https://a_b.test/", false, "", false, "", 0},
    {"https://a test/", false, "", false, "", 0},
};

}  // namespace vq::platform::testing
