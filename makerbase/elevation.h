// The account service's elevation state and its start of a program with the
// desktop session's (unelevated) rights.
//
// Linux terms (platform/privilege): a process is elevated when its effective
// user is root; the "shell token" is the identity of the user the desktop
// session belongs to (the login user, also behind sudo or pkexec); integrity
// levels are high (0x3000) for root and medium (0x2000) for everyone else.
// An elevated account service therefore starts a program as the session's
// user, and an unelevated one starts it as itself.
//
// Any thread; nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/privilege/user_identity.h"

inline constexpr uint32_t kIntegrityMedium = 0x2000;
inline constexpr uint32_t kIntegrityHigh = 0x3000;

// The effective user is root.
bool IsProcessElevated();

// Whether becoming root takes a prompt in this session: false when the
// session belongs to root itself (root logged in, so nothing is ever
// asked), true otherwise, also when the session's user is unknown.
bool IsUacPromptActive();

// The session user's identity; nullopt when no session user is known.
std::optional<vq::platform::UserIdentity> GetShellToken();

// kIntegrityHigh for root, kIntegrityMedium for any other user and for no
// token.
uint32_t GetTokenIntegrityRid(const std::optional<vq::platform::UserIdentity>& token);

// What CreateProcessWithShellToken is given, in place of the process-creation
// arguments: the program is `application`, else the first element of
// `command_line`; the program receives `command_line` from its second
// element on. Security attributes and creation flags have no counterpart.
struct ProcessStartInfo {
  std::u16string application;
  std::vector<std::u16string> command_line;
  bool inherit_handles = false;
  std::optional<std::vector<std::u16string>> environment;  // "NAME=value"; nullopt: this process's
  std::u16string current_directory;                        // empty: this process's
};

struct ProcessInformation {
  int pid = 0;  // of the started program, which is not the caller's child
};

// What decides how the program is started.
struct ShellStartFacts {
  uint32_t process_rid = kIntegrityMedium;
  std::optional<vq::platform::UserIdentity> shell_user;
  bool uac_prompt_active = true;
};
ShellStartFacts CurrentShellStartFacts();

enum class ShellStartPlan {
  kPlain,        // as this process's user
  kAsShellUser,  // as the session's user
  kRefused,      // an elevated process that does not know whom to start it as
};
// A shell user of medium integrity, or no shell user while elevating takes a
// prompt, asks for the shell user; that applies only to a process of high
// integrity. Every other case starts the program plainly.
ShellStartPlan PlanShellTokenStart(const ShellStartFacts& facts);

// False without starting anything when handle inheritance is asked (the
// started program must not hold the service's descriptors) or when the plan
// is kRefused; otherwise the result of the start.
bool CreateProcessWithShellToken(const ProcessStartInfo& info, ProcessInformation* out);
bool CreateProcessWithShellToken(const ProcessStartInfo& info, ProcessInformation* out, const ShellStartFacts& facts);
