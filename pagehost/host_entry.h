// PageHost64's entry: the crash report, the engine's environment, and the
// choice of mode:
//   "WebViewMangerSharedName"   page server (page_server.h): Run's result
//   "type" or "biw"             render process (render_process.h): 0x1001,
//                               or 0 when its peer went away
//   none of them                E_INVALIDARG (0x80070057)
// Start-up ends with 0 before a mode when PrepareEngineEnvironment says so,
// and with E_UNEXPECTED when the main thread gets no runner.
//
// The result is an HRESULT or a small code; a process keeps only its low
// byte as the exit status, so HostMain logs the whole value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HostSwitches;

inline constexpr int32_t kRenderProcessExitCode = 0x1001;

// Runs right before the mode is chosen, with the parsed switches; a test
// build of the program faults here on its own switch.
using BeforeModeHook = void (*)(const HostSwitches& switches);

// Main thread, once per process. `arguments` are the process's own, the
// program path first.
int32_t RunHost(const std::vector<std::u16string>& arguments, BeforeModeHook before_mode = nullptr);

// The program's main: the log's name, the arguments, RunHost and the
// logged result.
int HostMain(int argc, char** argv, BeforeModeHook before_mode = nullptr);
