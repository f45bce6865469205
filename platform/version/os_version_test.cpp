#include "platform/version/os_version.h"

#include <gtest/gtest.h>

namespace vq::platform {
namespace {

TEST(OsVersion, KernelReleaseNumbers) {
  struct Case {
    const char* release;
    uint32_t major, minor, build;
  };
  const Case cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0}, {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
      {"4.19", 4, 19, 0},          {"6.8.0rc1", 6, 8, 0},
      {"weird", 0, 0, 0},          {"99999999999.1.2", 4294967295u, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    OsVersion v;
    parse_kernel_release(c.release, &v);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.build, c.build);
  }
}

TEST(OsVersion, OsReleaseFields) {
  OsVersion v;
  parse_os_release(
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n# NAME=wrong\nNAME='Debian GNU/Linux'\n"
      "VERSION_ID=\"12\"\nID=debian\n",
      &v);
  EXPECT_EQ(v.pretty_name, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(v.name, "Debian GNU/Linux");
  EXPECT_EQ(v.version_id, "12");
}

TEST(OsVersion, ThisMachineHasAKernelRelease) {
  OsVersion v;
  ASSERT_TRUE(read_os_version(&v));
  EXPECT_FALSE(v.kernel_release.empty());
  EXPECT_FALSE(v.machine.empty());
  EXPECT_GT(v.major, 2u);
}

}  // namespace
}  // namespace vq::platform
