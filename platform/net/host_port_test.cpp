#include "platform/net/host_port.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/net/testing/host_port_cases.h"
#include "platform/net/testing/ipv4_cases.h"

namespace vq::platform {
namespace {

TEST(HostPort, TheSharedCases) {
  for (const testing::HostPortCase& c : testing::kHostPortCases) {
    SCOPED_TRACE(c.text);
    const Result<HostPort> parsed = parse_host_port(c.text, testing::kHostPortDefault);
    ASSERT_EQ(parsed.ok(), c.usable) << (parsed.ok() ? parsed->host : parsed.error().message);
    if (c.usable) {
      EXPECT_EQ(*parsed, (HostPort{c.host, c.port}));
    } else {
      EXPECT_EQ(parsed.error().kind, ErrorKind::invalid);
      EXPECT_NE(parsed.error().message.find(c.text), std::string::npos);
    }
  }
}

TEST(HostPort, NamesUpTo253Characters) {
  std::string name(253, 'a');
  EXPECT_TRUE(parse_host_port(name, 80).ok());
  EXPECT_FALSE(parse_host_port(name + "a", 80).ok());
  EXPECT_EQ(parse_host_port(name + ":81", 80)->port, 81);
}

TEST(HostPort, TheSharedIpv4Cases) {
  for (const testing::Ipv4Case& c : testing::kIpv4Cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_ipv4_address(c.text), c.address);
  }
}

TEST(HostPort, AnIpv4AddressIsNeverTrimmedOrCutAtANul) {
  const std::string_view texts[] = {"1.2.3.4 ", " 1.2.3.4", "1.2.3.4\n", std::string_view("1.2.3.4\0", 8)};
  for (const std::string_view text : texts)
    EXPECT_FALSE(is_ipv4_address(text)) << text;
}

}  // namespace
}  // namespace vq::platform
