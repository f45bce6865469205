#include "yybase/threading/timer_wheel.h"

#include <algorithm>
#include <bit>

#include "yybase/threading/time.h"

namespace YY::Base::Threading {
namespace {

constexpr int64_t kLevel0Reach = 1024;
constexpr int64_t kLevel1Reach = 65536;
constexpr int64_t kLevel2Reach = 0x400000;

}  // namespace

// Expired timers, in the order they will run.
struct ThreadTaskRunnerTimerManger::Chain {
  Timer* head = nullptr;
  Timer* tail = nullptr;

  void Append(Timer* t) {
    t->next_ = nullptr;
    if (tail)
      tail->next_ = t;
    else
      head = t;
    tail = t;
  }
  void AppendAll(Timer* first) {
    while (first) {
      Timer* next = first->next_;
      Append(first);
      first = next;
    }
  }
};

namespace {

void set_bit(uint64_t* mask, int64_t index) { mask[index >> 6] |= uint64_t(1) << (index & 63); }

// Distance from `start` to the first set bit of a mask of `bits` bits,
// wrapping at the end; -1 when none is set.
int64_t distance_to_first_set(const uint64_t* mask, int64_t bits, int64_t start) {
  for (int64_t d = 0; d < bits;) {
    const int64_t i = (start + d) % bits;
    const uint64_t word = mask[i >> 6] >> (i & 63);
    if (word)
      return d + std::countr_zero(word);
    d += 64 - (i & 63);
  }
  return -1;
}

}  // namespace

ThreadTaskRunnerTimerManger::ThreadTaskRunnerTimerManger(int64_t now)
    : last_(now), base_(PointToMilliseconds(now) & ~int64_t(7)) {}

ThreadTaskRunnerTimerManger::~ThreadTaskRunnerTimerManger() { ReleaseAllTimers(); }

void ThreadTaskRunnerTimerManger::Place(Timer* timer) {
  int64_t t = PointToMilliseconds(timer->due_);
  // A point in the base's own millisecond belongs to the base's slot (its
  // index would otherwise wrap to the far end of level 0).
  if (t <= base_)
    t = base_ + 1;
  const int64_t ahead = t - base_;
  timer->slot_.store(Timer::kInWheel);
  Bucket* bucket = &overflow_;
  if (ahead <= kLevel0Reach) {
    const int64_t index = ((t - 1) >> 3) & 127;
    bucket = &level0_[index];
    set_bit(mask0_, index);
  } else if (ahead <= kLevel1Reach) {
    const int64_t index = ((t - 1) >> 10) & 63;
    bucket = &level1_[index];
    set_bit(&mask1_, index);
  } else if (ahead <= kLevel2Reach) {
    const int64_t index = ((t - 1) >> 16) & 63;
    bucket = &level2_[index];
    set_bit(&mask2_, index);
  }
  timer->next_ = nullptr;
  if (bucket->tail)
    bucket->tail->next_ = timer;
  else
    bucket->head = timer;
  bucket->tail = timer;
}

void ThreadTaskRunnerTimerManger::InsertTimer(Memory::RefPtr<Timer> timer) {
  if (timer->due_ <= last_) {
    OnTimerExpired(std::move(timer));
    return;
  }
  Place(timer.Detach());
}

void ThreadTaskRunnerTimerManger::Reinsert(Timer* timer, Chain* expired) {
  if (timer->IsCanceled() || timer->due_ <= last_)
    expired->Append(timer);
  else
    Place(timer);
}

void ThreadTaskRunnerTimerManger::Cascade(Bucket* buckets, uint64_t* mask, int64_t from_window, int64_t to_window,
                                          Chain* expired) {
  const int64_t crossed = std::min<int64_t>(to_window - from_window, 64);
  for (int64_t k = 1; k <= crossed; ++k) {
    const int64_t index = (from_window + k) & 63;
    Timer* t = buckets[index].head;
    buckets[index] = {};
    *mask &= ~(uint64_t(1) << index);
    while (t) {
      Timer* next = t->next_;
      Reinsert(t, expired);
      t = next;
    }
  }
}

size_t ThreadTaskRunnerTimerManger::ProcessTimers(int64_t now) {
  if (now <= last_)
    return 0;
  last_ = now;
  const int64_t n = PointToMilliseconds(now);
  const int64_t old = base_;
  if ((n >> 3) <= (old >> 3))
    return 0;

  Chain expired;
  // Level 0: every slot the clock has left behind is due.
  const int64_t slots = std::min<int64_t>((n >> 3) - (old >> 3), 128);
  for (int64_t i = 0; i < slots; ++i) {
    const int64_t index = ((old >> 3) + i) & 127;
    expired.AppendAll(level0_[index].head);
    level0_[index] = {};
    mask0_[index >> 6] &= ~(uint64_t(1) << (index & 63));
  }
  base_ = n & ~int64_t(7);
  // Windows the clock has entered move down, relative to the new base.
  Cascade(level1_, &mask1_, old >> 10, n >> 10, &expired);
  Cascade(level2_, &mask2_, old >> 16, n >> 16, &expired);
  if ((n >> 22) > (old >> 22)) {
    Timer* t = overflow_.head;
    overflow_ = {};
    while (t) {
      Timer* next = t->next_;
      Reinsert(t, &expired);
      t = next;
    }
  }

  size_t ran = 0;
  for (Timer* t = expired.head; t;) {
    Timer* next = t->next_;
    t->next_ = nullptr;
    t->slot_.store(0);
    OnTimerExpired(Memory::RefPtr<Timer>::Adopt(t));
    ++ran;
    t = next;
  }
  return ran;
}

std::optional<int64_t> ThreadTaskRunnerTimerManger::GetNextDuePoint() const {
  std::optional<int64_t> ms;
  auto consider = [&ms](int64_t point) { ms = ms ? std::min(*ms, point) : point; };
  if (const int64_t d = distance_to_first_set(mask0_, 128, (base_ >> 3) & 127); d >= 0)
    consider(base_ + d * 8 + 8);
  if (const int64_t d = distance_to_first_set(&mask1_, 64, ((base_ >> 10) + 1) & 63); d >= 0)
    consider(((base_ >> 10) + 1 + d) << 10);
  if (const int64_t d = distance_to_first_set(&mask2_, 64, ((base_ >> 16) + 1) & 63); d >= 0)
    consider(((base_ >> 16) + 1 + d) << 16);
  if (overflow_.head)
    consider(((base_ >> 22) + 1) << 22);
  if (!ms)
    return std::nullopt;
  return MillisecondsToPoint(*ms);
}

void ThreadTaskRunnerTimerManger::ReleaseAllTimers() {
  auto release = [](Bucket& b) {
    for (Timer* t = b.head; t;) {
      Timer* next = t->next_;
      t->next_ = nullptr;
      t->slot_.store(0);
      t->Release();
      t = next;
    }
    b = {};
  };
  for (Bucket& b : level0_)
    release(b);
  for (Bucket& b : level1_)
    release(b);
  for (Bucket& b : level2_)
    release(b);
  release(overflow_);
  mask0_[0] = mask0_[1] = mask1_ = mask2_ = 0;
}

}  // namespace YY::Base::Threading
