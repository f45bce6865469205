// Starting a program that lives on by itself, optionally as another user,
// in place of creating a process with a given token.
//
// The program gets its arguments as a vector: nothing passes through a
// shell. The started process is not a child of the caller (it is started
// through an intermediate process that ends at once), so nobody has to wait
// for it and no zombie stays behind; wait for it through its pid
// (ProcessHandle) when needed.
//
// In the new process, before the program runs: every descriptor above 2 is
// closed unless `inherit_descriptors` is set, the signal mask is cleared, the
// working folder is changed when one is given, and with `as_user` the
// supplementary groups, the group and the user are switched (which needs
// root). Without an explicit environment the process gets this one's; with
// `as_user`, HOME, USER and LOGNAME then name that user.
//
// Any thread; nothing throws. The call returns once the program runs or
// the start failed.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/privilege/user_identity.h"

namespace vq::platform {

struct SpawnOptions {
  std::string program;                                  // a path; no PATH search
  std::vector<std::string> arguments;                   // after the program's own name
  std::optional<std::vector<std::string>> environment;  // "NAME=value" entries
  std::string working_folder;                           // empty: the caller's
  std::optional<UserIdentity> as_user;
  bool inherit_descriptors = false;
};

struct SpawnResult {
  pid_t pid = 0;  // 0 when the start failed
  int error = 0;  // the errno of the step that failed
};

[[nodiscard]] SpawnResult spawn_detached(const SpawnOptions& options);

}  // namespace vq::platform
