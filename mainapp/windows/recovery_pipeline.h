// The hand-over of a recovery run's files between its threads, with several
// files in flight: the UI thread hands the files over in run order (a
// first-in-first-out list; a retry goes first), the run's consumer prepares
// each (its folder made, its name made safe) a few files ahead of RECV, and
// RECV recovers the prepared files one after another. RECV chooses each
// file's unique name only once the file before it has ended, so two files of
// one name become "a.txt" and "a (2).txt" in run order.
//
// What the UI thread relies on:
// - RECV starts files in hand-over order, a retry right after the attempt
//   that failed, and every start ends in exactly one completion posted to
//   the window (WM_RECOVERY_PROGRESS 9 or 10): the UI matches completions
//   to files by counting them.
// - After a file that did not come back (an error, an abort) RECV starts
//   nothing until the UI has decided: Resume, Retry (that file, first) or
//   Finish. Nothing after the failed file is written before the decision.
// - Stop and Finish hold for the whole run: RECV starts nothing afterwards.
//
// Shared (shared_ptr) by the run, its consumer and the RECV task, so a RECV
// task that ends after the run still finds it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/window/win_types.h"

// One file ready for RECV: its folder open, its safe name not yet unique.
struct PreparedRecovery {
  size_t index = 0;
  bool retry = false;
  int error = 0;  // preparation failed: RECV posts this as the file's completion
  std::shared_ptr<const vq::platform::UniqueFd> folder;
  std::string name;     // one safe piece, UTF-8
  std::u16string base;  // the folder's path, ending with '/'
  uintptr_t context = 0;
  uintptr_t volume = 0;
};

class RecoveryPipeline : public std::enable_shared_from_this<RecoveryPipeline> {
 public:
  // Files prepared ahead of RECV at most (a retry may come on top); the
  // consumer is woken again when half of them are taken.
  static constexpr size_t kAhead = 64;

  // `window` gets the completions RECV posts itself; `total` files.
  RecoveryPipeline(vq::win::Hwnd window, size_t total);

  // UI thread. Files 0 .. total-1, in order.
  void HandOverAll();
  // File `index` again, before everything else.
  void Retry(size_t index);
  // After a failed file: go on with the next.
  void Resume();
  // Ends the run: RECV starts nothing more and the consumer ends.
  void Finish();
  struct Counts {
    size_t started = 0;  // files RECV started (retries included)
    size_t ended = 0;    // of them, those whose completion is posted
  };
  // RECV starts nothing more; how far it got.
  Counts Stop();
  // Where file `index` went; empty while it has no name.
  std::u16string Destination(size_t index) const;

  // Consumer thread. The next file to prepare (waiting while enough are
  // prepared); none once the run is finished.
  struct Handed {
    size_t index = 0;
    bool retry = false;
  };
  std::optional<Handed> Next();
  void Prepared(PreparedRecovery file);

 private:
  // RECV holds while a failed file waits for the UI's decision. Counted,
  // not flagged: the UI may see a failure's completion, and decide, before
  // RECV is back from the engine that posted it.
  bool PausedLocked() const { return decided_ < failed_; }
  bool TakeLocked(PreparedRecovery* file);
  bool ShouldDrainLocked();
  void PostDrain();
  void Drain();
  int Recover(PreparedRecovery& file);
  void PostCompletion(int error) const;

  const vq::win::Hwnd window_;
  const size_t total_;
  mutable std::mutex lock_;
  std::condition_variable wake_;  // the consumer
  std::deque<Handed> handed_;
  std::deque<PreparedRecovery> prepared_;
  std::vector<std::u16string> destinations_;
  bool finished_ = false;
  bool stopped_ = false;
  size_t failed_ = 0;      // files whose completion was a failure
  size_t decided_ = 0;     // the UI's decisions on them: a resume, a prepared retry
  bool draining_ = false;  // a RECV task runs or is posted
  bool consumer_waits_ = false;
  Counts counts_;
};
