#include "engine/deep/failing_reads_test_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kr::testing {

namespace {

std::atomic<uint64_t> g_first{0};
std::atomic<uint64_t> g_end{0};

}  // namespace

failing_reads::failing_reads(uint64_t first, uint64_t end) {
  g_first = first;
  g_end = end;
}

failing_reads::~failing_reads() {
  g_first = 0;
  g_end = 0;
}

}  // namespace kr::testing

// The process's pread: the C library's, unless the range asks to fail.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  using pread_fn = ssize_t (*)(int, void*, size_t, off_t);
  static const auto next = reinterpret_cast<pread_fn>(dlsym(RTLD_NEXT, "pread"));
  const uint64_t first = kr::testing::g_first;
  const uint64_t end = kr::testing::g_end;
  const auto begin = static_cast<uint64_t>(offset);
  if (end > first && begin < end && begin + count > first) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, count, offset);
}
