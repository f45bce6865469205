#include "common/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, LogsOptionTable) {
  struct Case {
    const char16_t* line;
    bool logs_on;
    OptionsMap map;
  };
  const Case cases[] = {
      {u"VaultiqMain --logs=true", true, {{u"logs", u"true"}}},
      {u"VaultiqMain --logs=TRUE", false, {{u"logs", u"TRUE"}}},
      {u"VaultiqMain --logs=1", false, {{u"logs", u"1"}}},
      {u"VaultiqMain --logs", false, {{u"logs", u""}}},
      {u"VaultiqMain --logs true", false, {{u"logs", u""}}},
      {u"VaultiqMain --logs=false --logs=true", true, {{u"logs", u"true"}}},
      {u"VaultiqMain --from=setup --logs=true", true, {{u"logs", u"true"}}},
      {u"VaultiqMain --from=unsetup --from=lnk --from=startmenu --bogus", false, {}},
      {u"VaultiqMain --log=true", true, {{u"logs", u"true"}}},
      {u"VaultiqMain plain --logs=\"a b\"", false, {{u"logs", u"a b"}}},
      {u"\"C:\\Program Files\\VaultiqMain.exe\"", false, {}},
      {u"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
    OptionsMap map;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(ParseCommandLine(c.line, GetMainLongOptions(), map));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "options it does not know pass quietly";
    EXPECT_EQ(map, c.map);
    EXPECT_EQ(IsLogsEnabled(map), c.logs_on);
  }
  OptionsMap map;
  EXPECT_FALSE(ParseCommandLine(nullptr, GetMainLongOptions(), map));
}

TEST(CommandLine, ArgvFormRunsRepeatedly) {
  const char* first[] = {"/opt/vaultiq/VaultiqMain", "--logs=true"};
  const char* second[] = {"/opt/vaultiq/VaultiqMain", "--from=lnk", "--logs=no"};
  for (int round = 0; round < 2; ++round) {
    OptionsMap map;
    ParseCommandLine(2, first, GetMainLongOptions(), map);
    EXPECT_EQ(GetOption(map, u"logs"), u"true");
    map.clear();
    ParseCommandLine(3, second, GetMainLongOptions(), map);
    EXPECT_EQ(GetOption(map, u"logs"), u"no");
    EXPECT_EQ(GetOption(map, u"from"), u"");
    EXPECT_EQ(GetOption(map, nullptr), u"");
  }
}

TEST(CommandLine, SplitsWithTheWindowsQuotingRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  };
  const Case cases[] = {
      {u"prog a  b\tc", {u"prog", u"a", u"b", u"c"}},
      {u"\"C:\\Pro gram\\x.exe\" --a", {u"C:\\Pro gram\\x.exe", u"--a"}},
      {u"p \"a b\"c", {u"p", u"a bc"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
      {u"p a\\b\\\\c", {u"p", u"a\\b\\\\c"}},
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      {u"p \"\"", {u"p", u""}},
      {u"p \"unterminated", {u"p", u"unterminated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
}

TEST(CommandLine, JoinedArgumentsSplitBackUnchanged) {
  struct Case {
    const char* name;
    std::vector<std::u16string> args;
    const char16_t* line;
  };
  const Case cases[] = {
      {"plain", {u"/opt/v/VaultiqMain", u"--from=lnk", u"--logs=true"}, u"/opt/v/VaultiqMain --from=lnk --logs=true"},
      {"blanks", {u"/my apps/VaultiqMain", u"a b", u"\tx"}, u"\"/my apps/VaultiqMain\" \"a b\" \"\tx\""},
      {"empty argument", {u"p", u""}, u"p \"\""},
      {"quotes and backslashes", {u"p", u"a\\\"b", u"c\\", u"d\\ e\\"}, nullptr},
      {"trailing backslashes inside quotes", {u"p", u"x y\\\\"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string line = JoinCommandLine(c.args);
    if (c.line) {
      EXPECT_EQ(line, c.line);
    }
    EXPECT_EQ(SplitCommandLine(line), c.args);
  }
}

}  // namespace
