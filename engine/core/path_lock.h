// A reader/writer lock that prefers writers: once a writer waits, no new
// reader enters. Guards a volume's restored-path table, which the scan
// writes while path queries from other threads read it. Satisfies the
// SharedLockable requirements, so std::shared_lock and std::unique_lock work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kr {

class path_lock {
 public:
  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();
  // Whether a writer holds or waits for the lock.
  bool writer_pending_for_testing();

 private:
  std::mutex mutex_;
  std::condition_variable gate_;   // new readers and writers wait here
  std::condition_variable drain_;  // a writer waits here for readers to leave
  uint32_t readers_ = 0;
  bool writer_ = false;
};

}  // namespace kr
