#include "platform/net/url_address.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/net/testing/url_address_cases.h"

namespace vq::platform {
namespace {

TEST(UrlAddress, TheSharedCases) {
  for (const testing::UrlAddressCase& c : testing::kUrlAddressCases) {
    SCOPED_TRACE(c.url);
    const Result<UrlAddress> parsed = parse_url_address(c.url);
    ASSERT_EQ(parsed.ok(), c.usable) << (parsed.ok() ? parsed->host_port.host : parsed.error().message);
    if (c.usable) {
      EXPECT_EQ(parsed->scheme, c.scheme);
      EXPECT_EQ(parsed->has_userinfo, c.userinfo);
      EXPECT_EQ(parsed->host_port, (HostPort{c.host, c.port}));
    } else {
      EXPECT_EQ(parsed.error().kind, ErrorKind::invalid);
      EXPECT_NE(parsed.error().message.find(c.url), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vq::platform
