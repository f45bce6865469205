// A fixed set of threads fed by one queue of packets (an integer key each),
// in place of a pool of threads waiting on an I/O completion port. The HTTP
// worker pool and the downloader each run one.
//
// Guarantees:
// - Start makes the threads one by one and waits (up to the start wait) for
//   each to report that it runs; it fails when one does not.
// - Every packet posted while started is handed to the handler exactly once,
//   on some pool thread, in posting order of taking (packets may run at the
//   same time on different threads). Posting before Start or after Shutdown
//   fails and runs nothing.
// - Shutdown sends one stop request per thread, one at a time; each must be
//   taken within the stop wait, and after the first one that is not, no more
//   are sent. Packets still queued are dropped. A thread still busy in the
//   handler is not waited for any longer: it ends by itself when its handler
//   returns. The handler (and whatever it captures) stays alive until the
//   last thread has ended, so it must hold shared ownership of what it
//   touches, never a pointer to an owner that Shutdown's caller destroys.
// - Start, Post and Shutdown may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// How long Start waits for each thread to report in, and Shutdown for each
// stop request to be taken.
struct CompletionPoolWaits {
  std::chrono::milliseconds start{36000};
  std::chrono::milliseconds stop_take{1200};
};

class CompletionPool {
 public:
  using Handler = std::function<void(uintptr_t key)>;
  using Waits = CompletionPoolWaits;

  explicit CompletionPool(Handler handler, Waits waits = {});
  ~CompletionPool();  // Shutdown
  CompletionPool(const CompletionPool&) = delete;
  CompletionPool& operator=(const CompletionPool&) = delete;

  // (processors, at least 1) + 2.
  static size_t DefaultThreadCount(size_t processors);
  static size_t ProcessorCount();

  bool Start(size_t threads);
  bool started() const;
  bool Post(uintptr_t key);
  void Shutdown();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
