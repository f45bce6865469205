#include "loginservice/helpers/shell_open.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "envelope/api_keys.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/privilege/user_identity.h"
#include "platform/text/utf.h"

namespace {

using namespace std::chrono_literals;

// An opener that notes who ran it with which arguments, put in place by the
// setting.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(temp_.path().c_str(), 0777);  // the notes of a start as another user land here too
    if (const char* config = std::getenv("XDG_CONFIG_HOME"))
      saved_config_ = config;
    setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
    // Run as root, the opener runs as the session's user; "nobody" plays it
    // unless the login itself names one.
    setenv("SUDO_UID", "65534", 1);
    const std::optional<vq::platform::UserIdentity> session = vq::platform::session_user();
    expected_uid_ = ::geteuid() != 0 ? std::to_string(::geteuid()) : session ? std::to_string(session->uid) : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    const std::string opener = temp_ / "opener";
    std::ofstream(opener) << "#!/bin/sh\n{ id -u; pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" << notes_
                          << ".part'\nmv '" << notes_ << ".part' '" << notes_ << "'\n";
    ::chmod(opener.c_str(), 0755);
    ASSERT_EQ(vq::platform::SettingsStore::current_user().set_string(kAccountApiKey, kDesktopOpenerSetting,
                                                                     vq::text::from_utf8(opener)),
              vq::platform::SettingsStatus::Ok);
  }
  void TearDown() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("SUDO_UID");
    setenv("XDG_CONFIG_HOME", saved_config_.c_str(), 1);
  }
  // Opening as the session's user needs one other than root.
  bool CanOpen() const { return !expected_uid_.empty() && expected_uid_ != "0"; }

  // uid, working folder, then the arguments; empty when the opener did not
  // run within a few seconds.
  std::vector<std::string> Notes() const {
    for (int round = 0; round < 500 && ::access(notes_.c_str(), F_OK) != 0; ++round)
      std::this_thread::sleep_for(10ms);
    std::vector<std::string> lines;
    std::ifstream in(notes_);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  bool Started() const { return ::access(notes_.c_str(), F_OK) == 0; }

  vq::platform::ScopedTempFolder temp_;
  std::string notes_ = temp_ / "notes";
  std::string saved_config_;
  std::string expected_uid_;
};

TEST_F(ShellOpenTest, TheAddressReachesTheOpenerAsOneArgument) {
  if (!CanOpen())
    GTEST_SKIP() << "root's own session: nothing is opened";
  const std::u16string url = u"https://example.test/a b?q='x'&r=\"y\";$(id)";
  ASSERT_TRUE(ShellOpenUrl(url));
  const std::vector<std::string> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], expected_uid_);
  EXPECT_EQ(notes[2], vq::text::to_utf8(url));
}

TEST_F(ShellOpenTest, WhatTheOpenerCannotDoIsRefusedWithoutStartingIt) {
  EXPECT_FALSE(ShellOpenUrl(u""));
  EXPECT_FALSE(ShellExecuteViaExplorer(u"open", u"/usr/bin/env", u"touch /tmp/x", u"", 5)) << "parameters";
  EXPECT_FALSE(ShellExecuteViaExplorer(u"runas", u"https://example.test/", u"", u"", 5));
  EXPECT_FALSE(ShellExecuteViaExplorer(u"open", u"", u"", u"", 5));
  EXPECT_FALSE(Started());
  if (!CanOpen())
    GTEST_SKIP() << "root's own session: nothing is opened";
  EXPECT_TRUE(ShellExecuteViaExplorer(u"OPEN", u"https://example.test/", u"", vq::text::from_utf8(temp_.path()), 5));
  const std::vector<std::string> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1], temp_.path()) << "in the folder asked for";
}

TEST_F(ShellOpenTest, AnElevatedServiceOpensOnlyAsTheSessionsUser) {
  struct Case {
    const char* name;
    std::optional<vq::platform::UserIdentity> shell_user;
    bool started;
  };
  const Case cases[] = {
      {"no session user", std::nullopt, false},
      {"root's own session", vq::platform::lookup_user(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellStartFacts facts;
    facts.process_rid = kIntegrityHigh;
    facts.shell_user = c.shell_user;
    facts.uac_prompt_active = !c.shell_user || c.shell_user->uid != 0;
    EXPECT_EQ(StartDesktopOpener(u"https://example.test/", u"", facts), c.started);
    EXPECT_FALSE(Started());
  }
  if (::geteuid() != 0)
    GTEST_SKIP() << "starting a program as another user takes root";
  ShellStartFacts facts;
  facts.process_rid = kIntegrityHigh;
  facts.shell_user = vq::platform::lookup_user(65534);
  ASSERT_TRUE(facts.shell_user);
  ASSERT_TRUE(StartDesktopOpener(u"https://example.test/", u"", facts));
  const std::vector<std::string> notes = Notes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0], "65534");
}

TEST_F(ShellOpenTest, WithoutAFileManagerTheFileIsShownByOpeningItsFolder) {
  OpenFolderSelectFile(vq::text::from_utf8(temp_ / "missing.txt"));
  EXPECT_FALSE(Started()) << "nothing for a path that does not exist";
  if (!CanOpen())
    GTEST_SKIP() << "root's own session: nothing is opened";
  const std::string file = temp_ / "a b.txt";
  std::ofstream(file) << "x";
  OpenFolderSelectFile(u"\\\\?\\" + vq::text::from_utf8(file));
  const std::vector<std::string> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[2], temp_.path());
}

TEST(DesktopOpener, TheSettingMustNameAnAbsolutePath) {
  vq::platform::ScopedTempFolder folder;
  vq::platform::SettingsStore user(folder.path());
  EXPECT_EQ(DesktopOpenerPath(user), u"/usr/bin/xdg-open");
  ASSERT_EQ(user.set_string(kAccountApiKey, kDesktopOpenerSetting, u"xdg-open"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(DesktopOpenerPath(user), u"/usr/bin/xdg-open");
  ASSERT_EQ(user.set_string(kAccountApiKey, kDesktopOpenerSetting, u"/opt/open"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(DesktopOpenerPath(user), u"/opt/open");
}

}  // namespace
