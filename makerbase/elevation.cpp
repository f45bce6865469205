#include "makerbase/elevation.h"

#include "platform/privilege/spawn.h"
#include "platform/privilege/user_identity.h"
#include "platform/text/utf.h"

using vq::platform::UserIdentity;
using vq::text::to_utf8;

namespace {

uint32_t RidOfUser(uid_t uid) { return uid == 0 ? kIntegrityHigh : kIntegrityMedium; }

std::vector<std::string> ToUtf8List(const std::vector<std::u16string>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::u16string& text : texts)
    out.push_back(to_utf8(text));
  return out;
}

}  // namespace

bool IsProcessElevated() { return vq::platform::running_as_root(); }

bool IsUacPromptActive() {
  std::optional<UserIdentity> user = GetShellToken();
  return !user || user->uid != 0;
}

std::optional<UserIdentity> GetShellToken() { return vq::platform::session_user(); }

uint32_t GetTokenIntegrityRid(const std::optional<UserIdentity>& token) {
  return token ? RidOfUser(token->uid) : kIntegrityMedium;
}

ShellStartFacts CurrentShellStartFacts() {
  ShellStartFacts facts;
  facts.process_rid = RidOfUser(vq::platform::effective_user_id());
  facts.shell_user = GetShellToken();
  facts.uac_prompt_active = !facts.shell_user || facts.shell_user->uid != 0;
  return facts;
}

ShellStartPlan PlanShellTokenStart(const ShellStartFacts& facts) {
  const bool wanted =
      facts.shell_user ? GetTokenIntegrityRid(facts.shell_user) == kIntegrityMedium : facts.uac_prompt_active;
  if (!wanted || facts.process_rid != kIntegrityHigh)
    return ShellStartPlan::kPlain;
  return facts.shell_user ? ShellStartPlan::kAsShellUser : ShellStartPlan::kRefused;
}

bool CreateProcessWithShellToken(const ProcessStartInfo& info, ProcessInformation* out) {
  return CreateProcessWithShellToken(info, out, CurrentShellStartFacts());
}

bool CreateProcessWithShellToken(const ProcessStartInfo& info, ProcessInformation* out, const ShellStartFacts& facts) {
  // A program started for the session's user must not receive the elevated
  // service's descriptors.
  if (info.inherit_handles)
    return false;
  if (info.application.empty() && info.command_line.empty())
    return false;
  const ShellStartPlan plan = PlanShellTokenStart(facts);
  if (plan == ShellStartPlan::kRefused)
    return false;

  vq::platform::SpawnOptions options;
  options.program = to_utf8(info.application.empty() ? info.command_line.front() : info.application);
  if (info.command_line.size() > 1)
    options.arguments = ToUtf8List({info.command_line.begin() + 1, info.command_line.end()});
  if (info.environment)
    options.environment = ToUtf8List(*info.environment);
  options.working_folder = to_utf8(info.current_directory);
  if (plan == ShellStartPlan::kAsShellUser)
    options.as_user = facts.shell_user;
  const vq::platform::SpawnResult started = vq::platform::spawn_detached(options);
  if (out)
    out->pid = started.pid;
  return started.pid > 0;
}
