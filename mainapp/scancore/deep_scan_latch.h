// Hands the user's answer to the deep-scan question from the UI thread to the
// scan thread, which waits for it inside the engine's waitfor_deep_scan.
//
// The answer itself is in KrLogicManager's flags; the latch only says "it
// is there". An answer given before the scan thread waits is kept for the
// next wait (an event created by the waiter would lose it, and the scan
// thread would then wait for ever). A stop releases every wait of the
// current scan at once; the end of the program releases every wait for
// good, so shutdown never waits for a scan thread stuck in the question.
//
// Any thread. Wait blocks; everything else returns at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class DeepScanLatch {
 public:
  enum class Release { answered, stopped, shut_down };

  // A new scan starts: an answer or stop left from before is forgotten (the
  // end of the program is not).
  void Arm();
  // The user answered; the next wait (or the one in progress) takes it.
  void Answer();
  void Stop();
  void ShutDown();
  // Until an answer (taken by this wait), a stop or the end of the program.
  Release Wait();
  // How many waits have begun so far, and blocking until that many have
  // (tests answer once the scan thread waits).
  uint64_t WaitsBegunForTesting();
  void WaitUntilWaitsBegunForTesting(uint64_t count);
  // Undoes ShutDown (tests that go on using the process-wide latch).
  void ReviveForTesting();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool answered_ = false;
  bool stopped_ = false;
  bool shut_down_ = false;
  uint64_t waits_begun_ = 0;
};
