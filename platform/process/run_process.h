// Starting another program and waiting for it, in place of the shell's
// execute call.
//
// The program gets its arguments as a vector, one element per argument:
// nothing is ever given to a shell, so no text in an argument can change
// what runs. A program named without a '/' is searched in PATH, as the
// shell's execute call searches the system's path; callers name system
// tools that way and the product's own programs by their full path.
//
// The child inherits the environment and the standard descriptors. A child
// that outlives the wait keeps running; it is reaped in the background when
// it ends, so no zombie stays behind. Any thread; nothing throws.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::platform {

struct ProcessOutcome {
  bool started = false;
  bool finished = false;  // within the wait
  // The exit status; 128 + the signal number for a child killed by a signal.
  int exit_code = 0;
  int pid = 0;
};

// Waits at most `wait` (nullopt: until the program ends).
ProcessOutcome run_process_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                                    std::optional<std::chrono::milliseconds> wait);

// The same, with `input` as the program's standard input, which ends after
// it. This is how a secret reaches a program: never through its arguments or
// environment, which other users may read. Input beyond what the system
// buffers for a program that does not read it is dropped, so the call never
// waits on the program for it. The caller wipes its own copy of a secret.
ProcessOutcome run_process_with_input(const std::string& program, const std::vector<std::string>& arguments,
                                      std::string_view input, std::optional<std::chrono::milliseconds> wait);

// Starts the program as the leader of a new process group and returns at
// once (started and pid set, finished false); it is reaped in the background
// as above. Whatever it starts stays in its group unless it leaves it, so
// end_process_group can end a program that hands its work to children.
// `environment` entries ("NAME=value") replace or add to the inherited ones.
// Wait for it through a ProcessHandle (platform/wait).
ProcessOutcome start_process_group(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment);

// Sends SIGKILL to every process of the group `leader` started. False when no
// process of it is left (or it is not the caller's to end). The group's
// number cannot pass to another group while any member lives; call it before
// the caller has seen the whole group end.
bool end_process_group(int leader);

}  // namespace vq::platform
