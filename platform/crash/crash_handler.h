// A process-wide handler for the signals of a crash (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT), in place of an unhandled-exception filter that
// writes a minidump and starts an uploader.
//
// At a crash the handler, on an alternate stack of the installing thread:
//   1. writes a text dump (the signal, its code and address, the registers
//      and a backtrace) to the prepared path, created exclusively (never
//      through an existing file or link) with mode 0600;
//   2. starts the uploader, when one was given, with the prepared arguments;
//      when it cannot be started, the dump is removed again, so nothing is
//      left that nobody takes care of;
//   3. lets the signal end the process as it would have without the handler.
// Everything the handler needs is prepared at installation: at the crash it
// makes async-signal-safe calls only (the backtrace machinery is loaded
// beforehand). Only the first crashing thread writes a dump; another one
// waits 60 s for it before the process ends, and a crash inside the handler
// ends the process at once.
//
// Installation happens once per process; any thread, though normally the
// main thread before others exist. Nothing throws.
#pragma once

#include <string>
#include <vector>

namespace vq::platform {

struct CrashReportSetup {
  std::string dump_path;
  std::string uploader;                         // empty: no uploader (the dump stays)
  std::vector<std::string> uploader_arguments;  // after the uploader's own path
};

enum class CrashHandlerStatus {
  installed,
  already_installed,  // a handler is in place; nothing changed
  invalid,            // an empty dump path, or a path or argument too long
  failed,             // the signals or the alternate stack could not be set up
};

// Limits of what the handler keeps.
inline constexpr size_t kCrashPathLimit = 511;  // bytes of one path or argument
inline constexpr size_t kCrashArgumentLimit = 8;

CrashHandlerStatus install_crash_handler(const CrashReportSetup& setup);

// An unpredictable per-process tag: 16 upper-case hexadecimal digits.
std::string crash_dump_tag();

}  // namespace vq::platform
