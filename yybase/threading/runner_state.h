// What both runners share about their 32-bit state word: bit 0 is the queue's
// spin lock, bit 1 "closing" (no more tasks accepted), bit 2 "stopped"; the
// number of queued tasks counts above them. A finished runner's word is 6.
#pragma once

#include <atomic>
#include <cstdint>

#include "yybase/base/hresult.h"
#include "yybase/threading/task_queue.h"

namespace YY::Base::Threading::internal {

inline constexpr uint32_t kLockBit = 1u << 0;
inline constexpr uint32_t kClosingBit = 1u << 1;
inline constexpr uint32_t kStoppedBit = 1u << 2;
inline constexpr uint32_t kFinishedWord = kClosingBit | kStoppedBit;

inline void SpinPause() { __builtin_ia32_pause(); }

// Spins until this thread holds the lock bit.
inline void LockWord(std::atomic<uint32_t>& word) {
  while (word.fetch_or(kLockBit) & kLockBit)
    SpinPause();
}

// A producer counts its task in the same step that takes the lock bit and
// pushes it before dropping the bit, so a consumer that saw a count must wait
// for the bit to clear before it pops: only then is every counted task in the
// queue. Returns the word read with the bit clear.
inline uint32_t LoadPublished(const std::atomic<uint32_t>& word) {
  uint32_t value = word.load();
  while (value & kLockBit) {
    SpinPause();
    value = word.load();
  }
  return value;
}

// Waits until the word reads `value`: true when it did, false when the
// time-out (100-ns units; INT64_MAX waits for ever, below 1 ms does not wait)
// ran out first. Time is the process clock's; under a manual clock only a
// change of the word or an advance of the clock ends the wait.
bool WaitForWord(const std::atomic<uint32_t>& word, uint32_t value, int64_t timeout);

// The shared part of CloseAndWait (after the own-thread check): sets the
// closing bit and, when tasks are queued (the word is above `idle_above`),
// waits for the runner to finish. S_OK or 0x800705B4.
HRESULT CloseWord(std::atomic<uint32_t>& word, uint32_t idle_above, int64_t timeout);
// Stop: closing and stopped at once.
inline HRESULT StopWord(std::atomic<uint32_t>& word) {
  word.fetch_or(kClosingBit | kStoppedBit);
  return S_OK;
}

// Ends a runner: with the lock held, every queued task is canceled
// (0x800704C7, waiters woken) and released, then the word becomes 6 (which
// also drops the lock) and its waiters are woken.
void FinishRunner(std::atomic<uint32_t>& word, TaskQueue& queue);

}  // namespace YY::Base::Threading::internal
