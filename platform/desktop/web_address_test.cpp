#include "platform/desktop/web_address.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

TEST(WebAddressTest, OnlyWebAddressesCount) {
  struct Case {
    const char* url;
    bool web;
  };
  const Case cases[] = {
      {"https://vaultiq.invalid/en/license/vaultiq/", true},
      {"HTTP://host", true},
      {"https://user@host:8443/p?q#f", true},
      {"http://", false},
      {"https://:443/", false},
      {"https://host/a b", false},
      {"https://host/\n", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"-e https://host", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_web_address(c.url), c.web);
  }
}

TEST(WebAddressTest, XdgOpenGetsTheAddressAsItsOneArgument) {
  ScopedTempFolder temp;
  ScopedEnv env;
  const std::string record = temp / "opened";
  const std::string opener = temp / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " << record << ".part\n/bin/mv " << record
                        << ".part " << record << "\n";
  chmod(opener.c_str(), 0755);
  mkdir((temp / "xdg-open-folder").c_str(), 0755);
  env.set("PATH", ("relative:" + temp.path()).c_str());
  EXPECT_EQ(find_program_in_path("xdg-open"), opener);
  EXPECT_EQ(find_program_in_path("xdg-open-folder"), "") << "a folder is no program";
  EXPECT_EQ(find_program_in_path("../xdg-open"), "");

  EXPECT_FALSE(open_web_address("file:///etc/passwd"));
  ASSERT_TRUE(open_web_address("https://host/a?b=1;c=$(id)"));
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((seen = read_whole_file(record)).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, "1|https://host/a?b=1;c=$(id)|") << "nothing passed through a shell";

  env.set("PATH", (temp / "empty").c_str());
  EXPECT_FALSE(open_web_address("https://host/")) << "no xdg-open";
}

}  // namespace
}  // namespace vq::platform
