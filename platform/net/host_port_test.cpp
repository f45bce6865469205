#include "platform/net/host_port.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/net/testing/host_port_cases.h"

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

TEST(HostPort, Ipv4AddressesAreFourDecimalNumbers) {
  struct Case {
    const char* text;
    bool address;
  };
  const Case cases[] = {
      {"0.0.0.0", true},     {"192.0.2.11", true}, {"255.255.255.255", true},
      {"256.1.1.1", false},  {"1.2.3", false},     {"1.2.3.4.5", false},
      {"01.2.3.4", false},   {"1.2.3.4 ", false},  {" 1.2.3.4", false},
      {"0x7f.0.0.1", false}, {"", false},          {"host.example", false},
      {"1.2.3.4:80", false}, {"::1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_ipv4_address(c.text), c.address);
  }
  EXPECT_FALSE(is_ipv4_address(std::string_view("1.2.3.4\0", 8)));
}

}  // namespace
}  // namespace vq::platform
