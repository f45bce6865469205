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
// byte as the exit status, so main logs the whole value.
//
// The switch "fault_for_testing" makes the host fault right before it
// chooses its mode, for the crash-report tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kRenderProcessExitCode = 0x1001;

// Main thread, once per process. `arguments` are the process's own, the
// program path first.
int32_t RunHost(const std::vector<std::u16string>& arguments);
