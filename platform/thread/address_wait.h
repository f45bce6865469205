// Waiting for a 32-bit word to change, in place of the kernel's address waits
// (futex). A waiter sleeps while the word still holds the value it saw; any
// thread that changes the word and calls wake_by_address_all releases every
// sleeper on it. Wake-ups may be spurious: callers re-read the word and loop.
// Words live in ordinary process memory; nothing crosses processes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace vq::platform {

// Sleeps while *word == undesired, at most `timeout` (none: no limit). True
// when woken or the word already differed; false when the time-out ran out.
// The time-out is real time, whatever clock is installed.
bool wait_on_address(const std::atomic<uint32_t>& word, uint32_t undesired,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);
bool wait_on_address(const std::atomic<int32_t>& word, int32_t undesired,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);

void wake_by_address_all(const std::atomic<uint32_t>& word);
void wake_by_address_all(const std::atomic<int32_t>& word);

}  // namespace vq::platform
