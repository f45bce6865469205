#include "yybase/threading/runner_state.h"

#include <climits>
#include <vector>

#include "platform/thread/address_wait.h"
#include "yybase/threading/time.h"

namespace YY::Base::Threading::internal {

bool WaitForWord(const std::atomic<uint32_t>& word, uint32_t value, int64_t timeout) {
  if (word.load() == value)
    return true;
  if (timeout < k100nsPerMillisecond)
    return false;
  const bool forever = timeout == INT64_MAX;
  const int64_t deadline = forever ? 0 : AddDuration(QueryPerformanceCounter(), timeout);
  for (;;) {
    const uint32_t seen = word.load();
    if (seen == value)
      return true;
    if (forever) {
      vq::platform::wait_on_address(word, seen);
      continue;
    }
    const int64_t left = DurationBetween(QueryPerformanceCounter(), deadline);
    if (left < k100nsPerMillisecond)
      return word.load() == value;
    vq::platform::wait_on_address(word, seen, std::chrono::milliseconds(std::min<int64_t>(left / 10'000, INT_MAX)));
  }
}

HRESULT CloseWord(std::atomic<uint32_t>& word, uint32_t idle_above, int64_t timeout) {
  word.fetch_or(kClosingBit);
  if (word.load() > idle_above && !WaitForWord(word, kFinishedWord, timeout))
    return kTimedOut;
  return S_OK;
}

void FinishRunner(std::atomic<uint32_t>& word, TaskQueue& queue) {
  std::vector<TaskEntry*> canceled;
  LockWord(word);
  while (TaskEntry* entry = queue.TryPop())
    canceled.push_back(entry);
  word.store(kFinishedWord);
  for (TaskEntry* entry : canceled) {
    entry->Cancel();
    entry->Release();
  }
  vq::platform::wake_by_address_all(word);
}

}  // namespace YY::Base::Threading::internal
