#include "makerbase/elevation.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/wait/process_handle.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::UserIdentity;

UserIdentity User(uid_t uid) {
  UserIdentity user;
  user.uid = uid;
  user.gid = uid;
  return user;
}

TEST(Elevation, PlanFollowsTheShellUserAndTheProcessLevel) {
  struct Case {
    const char* name;
    ShellStartFacts facts;
    ShellStartPlan plan;
  };
  const Case cases[] = {
      {"elevated below an ordinary session user", {kIntegrityHigh, User(1000), false}, ShellStartPlan::kAsShellUser},
      {"elevated in root's own session", {kIntegrityHigh, User(0), false}, ShellStartPlan::kPlain},
      {"elevated, session unknown, prompt active", {kIntegrityHigh, std::nullopt, true}, ShellStartPlan::kRefused},
      {"elevated, session unknown, no prompt", {kIntegrityHigh, std::nullopt, false}, ShellStartPlan::kPlain},
      {"not elevated", {kIntegrityMedium, User(1000), true}, ShellStartPlan::kPlain},
      {"not elevated, session unknown", {kIntegrityMedium, std::nullopt, true}, ShellStartPlan::kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanShellTokenStart(c.facts), c.plan);
  }
  EXPECT_EQ(GetTokenIntegrityRid(std::nullopt), kIntegrityMedium);
  EXPECT_EQ(GetTokenIntegrityRid(User(0)), kIntegrityHigh);
  EXPECT_EQ(GetTokenIntegrityRid(User(1000)), kIntegrityMedium);
  EXPECT_EQ(IsProcessElevated(), ::geteuid() == 0);
}

ProcessStartInfo ShellScript(const std::string& script, const std::string& folder) {
  ProcessStartInfo info;
  info.command_line = {u"/bin/sh", u"-c", vq::text::from_utf8(script)};
  info.current_directory = vq::text::from_utf8(folder);
  return info;
}

TEST(Elevation, RefusedStartsRunNothing) {
  ScopedTempFolder temp;
  ProcessStartInfo inheriting = ShellScript("touch started", temp.path());
  inheriting.inherit_handles = true;
  ProcessInformation out{};
  EXPECT_FALSE(CreateProcessWithShellToken(inheriting, &out, ShellStartFacts{kIntegrityMedium, std::nullopt, false}));
  EXPECT_EQ(out.pid, 0);
  EXPECT_FALSE(CreateProcessWithShellToken(ShellScript("touch started", temp.path()), &out,
                                           ShellStartFacts{kIntegrityHigh, std::nullopt, true}));
  EXPECT_EQ(out.pid, 0);
  EXPECT_FALSE(CreateProcessWithShellToken(ProcessStartInfo{}, &out, ShellStartFacts{}));
}

// As root the program runs as the session user; otherwise as this user.
TEST(Elevation, StartsAsTheSessionUserWhenElevated) {
  std::optional<UserIdentity> nobody = vq::platform::lookup_user(65534);
  if (!nobody)
    GTEST_SKIP() << "no user 65534 in the password database";
  ScopedTempFolder temp;
  ASSERT_EQ(::chmod(temp.path().c_str(), 0777), 0);
  ShellStartFacts facts = CurrentShellStartFacts();
  facts.shell_user = nobody;
  ProcessInformation out{};
  ASSERT_TRUE(CreateProcessWithShellToken(ShellScript("id -u > uid", temp.path()), &out, facts));
  ASSERT_GT(out.pid, 0);
  vq::platform::ProcessHandle process = vq::platform::ProcessHandle::open(out.pid);
  if (process.valid()) {
    pollfd entry{process.handle().fd, POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 20000), 1);
  }
  const uid_t expected = ::geteuid() == 0 ? 65534 : ::geteuid();
  EXPECT_EQ(vq::platform::read_whole_file(temp / "uid"), std::to_string(expected) + "\n");
}

}  // namespace
