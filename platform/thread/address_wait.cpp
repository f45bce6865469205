#include "platform/thread/address_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vq::platform {
namespace {

static_assert(sizeof(std::atomic<uint32_t>) == 4 && sizeof(std::atomic<int32_t>) == 4);

bool futex_wait(const void* word, uint32_t undesired, std::optional<std::chrono::milliseconds> timeout) {
  timespec relative{};
  if (timeout) {
    const int64_t ms = timeout->count() < 0 ? 0 : timeout->count();
    relative.tv_sec = static_cast<time_t>(ms / 1000);
    relative.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  }
  const long rc = ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, undesired, timeout ? &relative : nullptr, nullptr, 0);
  return rc == 0 || errno != ETIMEDOUT;
}

void futex_wake_all(const void* word) { ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0); }

}  // namespace

bool wait_on_address(const std::atomic<uint32_t>& word, uint32_t undesired,
                     std::optional<std::chrono::milliseconds> timeout) {
  if (word.load() != undesired)
    return true;
  return futex_wait(&word, undesired, timeout);
}

bool wait_on_address(const std::atomic<int32_t>& word, int32_t undesired,
                     std::optional<std::chrono::milliseconds> timeout) {
  if (word.load() != undesired)
    return true;
  return futex_wait(&word, static_cast<uint32_t>(undesired), timeout);
}

void wake_by_address_all(const std::atomic<uint32_t>& word) { futex_wake_all(&word); }
void wake_by_address_all(const std::atomic<int32_t>& word) { futex_wake_all(&word); }

}  // namespace vq::platform
