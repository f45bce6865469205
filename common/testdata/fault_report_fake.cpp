// A crash reporter for the tests: counts its two calls and, when
// VQ_FAULT_REPORT_LOG names a file, appends a line "<call> <pid>" to it for
// a test that looks at another process.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
int g_initialized = 0;
int g_exited = 0;

void Record(const char* call) {
  const char* log = getenv("VQ_FAULT_REPORT_LOG");
  if (log == nullptr || *log == 0)
    return;
  if (FILE* file = fopen(log, "a")) {
    fprintf(file, "%s %d\n", call, static_cast<int>(getpid()));
    fclose(file);
  }
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void Initialize() {
  ++g_initialized;
  Record("Initialize");
}
__attribute__((visibility("default"))) void OnExiting() {
  ++g_exited;
  Record("OnExiting");
}
__attribute__((visibility("default"))) int fault_report_fake_initialized() { return g_initialized; }
__attribute__((visibility("default"))) int fault_report_fake_exited() { return g_exited; }
}
