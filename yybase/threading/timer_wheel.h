// The timing wheel of a thread runner: any number of timers served by one
// window timer. Insertion is O(1); timers are sorted lazily as time passes.
//
// Time is kept in milliseconds from a base that is a multiple of 8. A timer
// due at t ms goes to
//   level 0: 128 buckets of 8 ms,      when t - base <= 1 024,
//   level 1:  64 buckets of 1 024 ms,  when t - base <= 65 536,
//   level 2:  64 buckets of 65 536 ms, when t - base <= 0x400000,
//   the overflow list beyond that,
// each bucket a FIFO, indexed by (t - 1) >> 3, >> 10 or >> 16. A level-0
// timer runs once the clock has passed its 8-ms slot (so never before its
// due millisecond, and at most 8 ms after it when processed on time); the
// buckets of the higher levels move down (cascade) when the clock enters
// their window, and the overflow list is sorted again whenever the clock
// crosses a 0x400000-ms boundary. GetNextDuePoint is the earliest of those
// moments, so a runner that processes the wheel at that point never misses
// one.
//
// Not synchronised: the owning runner uses it on its own thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "yybase/memory/ref_ptr.h"
#include "yybase/threading/timer.h"

namespace YY::Base::Threading {

class ThreadTaskRunnerTimerManger {
 public:
  virtual ~ThreadTaskRunnerTimerManger();

 protected:
  explicit ThreadTaskRunnerTimerManger(int64_t now);

  // A timer is due (or canceled): the runner runs it; dropping the
  // reference releases the wheel's hold.
  virtual void OnTimerExpired(Memory::RefPtr<Timer> timer) = 0;

  // Takes a reference for the wheel. A timer that is already due (not after
  // the last processed point) is expired at once, inside this call.
  void InsertTimer(Memory::RefPtr<Timer> timer);
  // Expires every timer due at `now` (a performance-counter point), in
  // bucket order; returns how many.
  size_t ProcessTimers(int64_t now);
  // The point at which ProcessTimers must run next; none without timers.
  std::optional<int64_t> GetNextDuePoint() const;
  // Drops every timer without running it.
  void ReleaseAllTimers();

 private:
  struct Bucket {
    Timer* head = nullptr;
    Timer* tail = nullptr;
  };
  struct Chain;

  void Place(Timer* timer);
  void Reinsert(Timer* timer, Chain* expired);
  void Cascade(Bucket* buckets, uint64_t* mask, int64_t from_window, int64_t to_window, Chain* expired);

  int64_t last_;  // the last processed point
  int64_t base_;  // ms, a multiple of 8
  Bucket level0_[128];
  Bucket level1_[64];
  Bucket level2_[64];
  Bucket overflow_;
  uint64_t mask0_[2] = {0, 0};
  uint64_t mask1_ = 0;
  uint64_t mask2_ = 0;
};

}  // namespace YY::Base::Threading
