// Running a program as the administrator the way the desktop does it:
// through polkit's pkexec, which asks for the administrator's consent in a
// dialog of its own (or on the terminal the program runs from) and then runs
// the program as root. A process that is root already runs it itself.
//
// pkexec hands its own standard descriptors to the program, so a secret
// still reaches it on its input (run_process.h), never on a command line.
// Stateless; any thread.
#pragma once

#include <string>
#include <vector>

namespace vq::platform {

// pkexec's own exit codes: the user dismissed its dialog or is not allowed
// (126), or it could not ask (127: no agent, authentication failed).
inline constexpr int kConsentRefused = 126;
inline constexpr int kConsentUnavailable = 127;

struct Command {
  std::string program;
  std::vector<std::string> arguments;
};

// Whether this process runs as root.
bool runs_as_root();

// `program` with `arguments` as `root` runs it: as it is, or through
// "pkexec" (found in PATH as the desktop's own is).
Command as_administrator(const std::string& program, const std::vector<std::string>& arguments, bool root);

}  // namespace vq::platform
