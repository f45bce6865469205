#include "platform/desktop/zenity_environment.h"

#include <gtest/gtest.h>

#include <set>

namespace vq::platform {
namespace {

// The environment each row gives zenity_environment, against a system that
// has only the locales named here, and what zenity then gets.
TEST(ZenityEnvironment, EveryLocaleItGetsIsInstalledAndItsCharacterSetUtf8) {
  const std::set<std::string_view> system{"C", "POSIX", "C.UTF-8", "en_US.UTF-8", "zh_CN"};
  const auto installed = [&system](std::string_view name) { return system.count(name) != 0; };
  struct Case {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a UI language whose locale is not installed",
       {"PATH=/bin", "LANG=ru_RU.UTF-8", "HOME=/h"},
       {"PATH=/bin", "HOME=/h", "LANG=C.UTF-8"}},
      {"an installed UTF-8 locale stays", {"LANG=en_US.UTF-8", "LC_TIME=C"}, {"LANG=en_US.UTF-8", "LC_TIME=C"}},
      {"an installed locale of another character set", {"LANG=zh_CN"}, {"LANG=zh_CN", "LC_CTYPE=C.UTF-8"}},
      {"a category naming a locale not installed follows LANG",
       {"LC_MESSAGES=ru_RU.UTF-8", "LANG=en_US.UTF-8", "LC_TIME=POSIX"},
       {"LANG=en_US.UTF-8", "LC_TIME=POSIX"}},
      {"a character set not installed over a LANG of another",
       {"LC_CTYPE=ru_RU.UTF-8", "LANG=zh_CN"},
       {"LANG=zh_CN", "LC_CTYPE=C.UTF-8"}},
      {"an installed character set that is not UTF-8",
       {"LC_CTYPE=C", "LANG=en_US.UTF-8"},
       {"LANG=en_US.UTF-8", "LC_CTYPE=C.UTF-8"}},
      {"LC_ALL not installed hides and replaces every other",
       {"LC_ALL=ru_RU.UTF-8", "LANG=en_US.UTF-8", "LC_TIME=C", "LANGUAGE=ru"},
       {"LANGUAGE=ru", "LANG=C.UTF-8"}},
      {"LC_ALL of another character set moves to LANG", {"LC_ALL=C", "LC_CTYPE=C"}, {"LANG=C", "LC_CTYPE=C.UTF-8"}},
      {"an installed UTF-8 LC_ALL leaves everything",
       {"LC_ALL=C.UTF-8", "LANG=ru_RU"},
       {"LC_ALL=C.UTF-8", "LANG=ru_RU"}},
      {"nothing set", {"PATH=/bin"}, {"PATH=/bin", "LC_CTYPE=C.UTF-8"}},
      {"empty values are unset", {"LANG=", "LC_ALL="}, {"LANG=", "LC_ALL=", "LC_CTYPE=C.UTF-8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> given = c.given;
    std::vector<char*> env;
    for (std::string& entry : given)
      env.push_back(entry.data());
    env.push_back(nullptr);
    EXPECT_EQ(zenity_environment(env.data(), installed), c.expected);
  }
}

TEST(ZenityEnvironment, TheBuiltInUtf8LocaleIsInstalledAndAMadeUpOneIsNot) {
  EXPECT_TRUE(locale_installed(kUtf8FallbackLocale));
  EXPECT_TRUE(locale_installed("C"));
  EXPECT_FALSE(locale_installed("zz_ZZ.UTF-8"));
  EXPECT_FALSE(locale_installed(""));
}

}  // namespace
}  // namespace vq::platform
