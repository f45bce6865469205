#include "platform/crash/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace vq::platform {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kBacktraceDepth = 64;
constexpr size_t kAlternateStackBytes = size_t{256} * 1024;

// Everything the handler reads, prepared at installation.
struct Prepared {
  char dump_path[kCrashPathLimit + 1];
  char uploader[kCrashPathLimit + 1];
  char arguments[kCrashArgumentLimit][kCrashPathLimit + 1];
  char* argv[kCrashArgumentLimit + 2];
};

Prepared g_prepared;
alignas(16) char g_alternate_stack[kAlternateStackBytes];
// 0 nothing installed, 1 installation under way, 2 installed.
std::atomic<int> g_state{0};
// The thread handling a crash; 0 while there is none.
std::atomic<pid_t> g_crashing_thread{0};

bool copy_bounded(char* out, const std::string& text) {
  if (text.size() > kCrashPathLimit || text.find('\0') != std::string::npos)
    return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Formats into a fixed buffer and writes it out; async-signal-safe.
class DumpWriter {
 public:
  explicit DumpWriter(int fd) : fd_(fd) {}
  ~DumpWriter() { flush(); }
  DumpWriter& text(const char* s) {
    while (*s)
      put(*s++);
    return *this;
  }
  DumpWriter& hex(uint64_t value) {
    text("0x");
    for (int shift = 60; shift >= 0; shift -= 4)
      put("0123456789abcdef"[(value >> shift) & 15]);
    return *this;
  }
  DumpWriter& dec(int64_t value) {
    char digits[24];
    int n = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
      put('-');
    while (n > 0)
      put(digits[--n]);
    return *this;
  }
  void flush() {
    size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
      if (n <= 0 && errno != EINTR)
        break;
      if (n > 0)
        done += static_cast<size_t>(n);
    }
    used_ = 0;
  }

 private:
  void put(char c) {
    if (used_ == sizeof(buffer_))
      flush();
    buffer_[used_++] = c;
  }

  int fd_;
  char buffer_[512];
  size_t used_ = 0;
};

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
  }
}

void write_registers(DumpWriter& out, const void* context) {
#if defined(__x86_64__)
  static const char* const kNames[] = {"r8",  "r9",  "r10",    "r11", "r12",    "r13",     "r14", "r15",
                                       "rdi", "rsi", "rbp",    "rbx", "rdx",    "rax",     "rcx", "rsp",
                                       "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
  const auto* uc = static_cast<const ucontext_t*>(context);
  for (int i = 0; i < NGREG && i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++i)
    out.text(kNames[i]).text(" ").hex(static_cast<uint64_t>(uc->uc_mcontext.gregs[i])).text("\n");
#else
  (void)out;
  (void)context;
#endif
}

// The dump; false when the file could not be made.
bool write_dump(int signal, const siginfo_t* info, const void* context) {
  const int fd = ::open(g_prepared.dump_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return false;
  {
    DumpWriter out(fd);
    out.text("signal ").dec(signal).text(" ").text(signal_name(signal)).text(" code ").dec(info ? info->si_code : 0);
    out.text("\naddress ").hex(info ? reinterpret_cast<uint64_t>(info->si_addr) : 0);
    out.text("\nprocess ").dec(::getpid()).text(" thread ").dec(g_crashing_thread.load()).text("\n\nregisters\n");
    if (context)
      write_registers(out, context);
    out.text("\nbacktrace\n");
  }
  void* frames[kBacktraceDepth];
  const int depth = ::backtrace(frames, kBacktraceDepth);
  ::backtrace_symbols_fd(frames, depth, fd);
  ::close(fd);
  return true;
}

// Starts the uploader; false when it could not be executed. A pipe that only
// the failed exec writes to tells the two apart.
bool start_uploader() {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return false;
  // A bare clone: fork's handlers could wait on locks the crash left held.
  const long pid = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (pid == 0) {
    ::close(report[0]);
    ::execve(g_prepared.uploader, g_prepared.argv, environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof(error));
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return false;
  }
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &error, sizeof(error));
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n > 0) {
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
    return false;
  }
  return true;
}

// The signal ends the process as it would have without the handler: it is
// blocked while the handler runs and arrives, with its default action, when
// the handler returns (a fault repeats at its instruction anyway).
void end_with(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

void on_crash(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
  pid_t handling = 0;
  if (!g_crashing_thread.compare_exchange_strong(handling, self)) {
    if (handling != self) {
      timespec left{60, 0};
      while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
      }
    }
    end_with(signal);
    return;
  }
  if (write_dump(signal, info, context) && g_prepared.uploader[0] != '\0' && !start_uploader())
    ::unlink(g_prepared.dump_path);
  end_with(signal);
  errno = saved_errno;
}

bool prepare(const CrashReportSetup& setup) {
  if (setup.dump_path.empty() || setup.uploader_arguments.size() > kCrashArgumentLimit)
    return false;
  if (!copy_bounded(g_prepared.dump_path, setup.dump_path) || !copy_bounded(g_prepared.uploader, setup.uploader))
    return false;
  size_t n = 0;
  g_prepared.argv[n++] = g_prepared.uploader;
  for (size_t i = 0; i < setup.uploader_arguments.size(); ++i) {
    if (!copy_bounded(g_prepared.arguments[i], setup.uploader_arguments[i]))
      return false;
    g_prepared.argv[n++] = g_prepared.arguments[i];
  }
  g_prepared.argv[n] = nullptr;
  return true;
}

bool install_signals() {
  // The first backtrace loads the unwinder, which must not happen at a crash.
  void* frames[1];
  ::backtrace(frames, 1);
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof(g_alternate_stack);
  if (::sigaltstack(&stack, nullptr) != 0)
    return false;
  struct sigaction action {};
  action.sa_sigaction = on_crash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kCrashSignals) {
    if (::sigaction(signal, &action, nullptr) != 0)
      return false;
  }
  return true;
}

}  // namespace

CrashHandlerStatus install_crash_handler(const CrashReportSetup& setup) {
  for (;;) {
    int state = 0;
    if (g_state.compare_exchange_strong(state, 1))
      break;
    if (state == 2)
      return CrashHandlerStatus::already_installed;
    std::this_thread::yield();
  }
  CrashHandlerStatus status = CrashHandlerStatus::installed;
  if (!prepare(setup))
    status = CrashHandlerStatus::invalid;
  else if (!install_signals())
    status = CrashHandlerStatus::failed;
  g_state = status == CrashHandlerStatus::installed ? 2 : 0;
  return status;
}

std::string crash_dump_tag() {
  uint64_t value = 0;
  if (::getrandom(&value, sizeof(value), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(value))) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    value = reinterpret_cast<uintptr_t>(&now) ^ (static_cast<uint64_t>(now.tv_nsec) << 20) ^
            static_cast<uint64_t>(now.tv_sec);
  }
  std::string tag(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    tag[static_cast<size_t>(i)] = "0123456789ABCDEF"[value & 15];
  return tag;
}

}  // namespace vq::platform
