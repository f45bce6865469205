// A crash reporter for the tests: counts its two calls and, when
// VQ_FAULT_REPORT_LOG names a file, appends a line "<call> <pid>" to it for
// a test that looks at another process. Once initialised it reports a crash
// there too: a fatal signal appends "Crash <pid> <signal>" and then ends the
// process as the signal would have.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {
int g_initialized = 0;
int g_exited = 0;
char g_log[4096];  // the log's path, kept for the signal handler

void Record(const char* call) {
  const char* log = getenv("VQ_FAULT_REPORT_LOG");
  if (log == nullptr || *log == 0)
    return;
  if (FILE* file = fopen(log, "a")) {
    fprintf(file, "%s %d\n", call, static_cast<int>(getpid()));
    fclose(file);
  }
}

// Appends the decimal digits of `value`; async-signal-safe.
size_t AppendNumber(char* out, size_t at, long value) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0)
    out[at++] = digits[--count];
  return at;
}

void OnFatalSignal(int signal) {
  const int fd = open(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char line[64] = "Crash ";
    size_t at = AppendNumber(line, 6, static_cast<long>(getpid()));
    line[at++] = ' ';
    at = AppendNumber(line, at, signal);
    line[at++] = '\n';
    (void)!write(fd, line, at);
    close(fd);
  }
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

void WatchForCrashes() {
  const char* log = getenv("VQ_FAULT_REPORT_LOG");
  if (log == nullptr || *log == 0 || strlen(log) >= sizeof g_log)
    return;
  memcpy(g_log, log, strlen(log) + 1);
  struct sigaction action = {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  const int fatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  for (const int signal : fatal)
    sigaction(signal, &action, nullptr);
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void Initialize() {
  ++g_initialized;
  Record("Initialize");
  WatchForCrashes();
}
__attribute__((visibility("default"))) void OnExiting() {
  ++g_exited;
  Record("OnExiting");
}
__attribute__((visibility("default"))) int fault_report_fake_initialized() { return g_initialized; }
__attribute__((visibility("default"))) int fault_report_fake_exited() { return g_exited; }
}
