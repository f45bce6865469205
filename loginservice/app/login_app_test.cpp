#include "loginservice/app/login_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/privilege/user_identity.h"
#include "platform/text/utf.h"

namespace {

using namespace std::chrono_literals;

TEST(LoginAppOptions, TheTwoLongOptionsTakeOptionalValues) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    OptionsMap options;
  };
  const Case cases[] = {
      {"application", {u"NuvLoginServer", u"--user_server=Dezud"}, {{u"user_server", u"Dezud"}}},
      {"no value", {u"NuvLoginServer", u"--user_server"}, {{u"user_server", u""}}},
      {"relaunched",
       {u"NuvLoginServer", u"--user_server=Dezud", u"--lowrun"},
       {{u"user_server", u"Dezud"}, {u"lowrun", u""}}},
      {"the later value wins", {u"NuvLoginServer", u"--user_server=A", u"--user_server=B"}, {{u"user_server", u"B"}}},
      {"others are skipped", {u"NuvLoginServer", u"--other=1", u"plain", u"-x"}, {}},
      {"no arguments", {u"NuvLoginServer"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsMap options;
    ParseArguments(c.arguments, GetLoginServerLongOptions(), options);
    EXPECT_EQ(options, c.options);
  }
}

TEST(LoginAppOptions, HasOptionValueComparesValuesIgnoringCase) {
  const OptionsMap map = {{u"user_server", u"Dezud"}, {u"lowrun", u""}};
  struct Case {
    const char16_t* name;
    const char16_t* value;
    bool has;
  };
  const Case cases[] = {
      {u"user_server", nullptr, true},   {u"user_server", u"", true}, {u"user_server", u"DEZUD", true},
      {u"user_server", u"Other", false}, {u"lowrun", nullptr, true},  {u"missing", nullptr, false},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? vq::text::to_utf8(c.name) : "null");
    EXPECT_EQ(HasOptionValue(map, c.name, c.value), c.has);
  }
}

// A stand-in for the service's own program that notes who started it with
// what.
class RelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(temp_.path().c_str(), 0755);
    program_ = temp_ / "NuvLoginServer";
    std::ofstream(program_) << "#!/bin/sh\n{ id -u; for a in \"$@\"; do echo \"$a\"; done; } > '" << notes_
                            << ".part'\n"
                            << "mv '" << notes_ << ".part' '" << notes_ << "'\n";
    ::chmod(program_.c_str(), 0755);
    // The notes go where any user may write.
    ::chmod(temp_.path().c_str(), 0777);
  }
  // The lines the copy wrote, once it has (for at most a few seconds).
  std::vector<std::string> Notes() const {
    for (int round = 0; round < 500 && ::access(notes_.c_str(), F_OK) != 0; ++round)
      std::this_thread::sleep_for(10ms);
    std::vector<std::string> lines;
    std::ifstream in(notes_);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  vq::platform::ScopedTempFolder temp_;
  std::string program_;
  std::string notes_ = temp_ / "notes";
};

TEST_F(RelaunchTest, AnElevatedServiceStartsItsCopyAsTheSessionsUserAndEnds) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "starting a program as another user takes root";
  const std::optional<vq::platform::UserIdentity> nobody = vq::platform::lookup_user(65534);
  ASSERT_TRUE(nobody);
  ShellStartFacts facts;
  facts.process_rid = kIntegrityHigh;
  facts.shell_user = nobody;
  facts.uac_prompt_active = true;
  EXPECT_FALSE(
      CLoginApp::RelaunchUnelevated(vq::text::from_utf8(program_), {u"NuvLoginServer", u"--user_server=Dezud"}, facts));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"65534", "--user_server=Dezud", "--lowrun"}));
}

TEST_F(RelaunchTest, TheServiceRunsOnWhereNoCopyIsStarted) {
  std::optional<vq::platform::UserIdentity> nobody = vq::platform::lookup_user(65534);
  struct Case {
    const char* name;
    uint32_t rid;
    bool shell_user;
    std::vector<std::u16string> arguments;
  };
  const Case cases[] = {
      {"not elevated", kIntegrityMedium, true, {u"NuvLoginServer", u"--user_server=Dezud"}},
      {"relaunched already", kIntegrityHigh, true, {u"NuvLoginServer", u"--user_server=Dezud", u"--lowrun"}},
      {"nobody to run as", kIntegrityHigh, false, {u"NuvLoginServer", u"--user_server=Dezud"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellStartFacts facts;
    facts.process_rid = c.rid;
    if (c.shell_user)
      facts.shell_user = nobody;
    facts.uac_prompt_active = true;
    EXPECT_TRUE(CLoginApp::RelaunchUnelevated(vq::text::from_utf8(program_), c.arguments, facts));
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_NE(::access(notes_.c_str(), F_OK), 0) << "no copy was started";
}

}  // namespace
