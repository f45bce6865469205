// SpecialLogger: the usage-event logger behind the library's three exports.
// Callers start it, hand it events as JSON text and stop it; it queues the
// events and uploads them on one thread of its own, so no caller waits for
// the network.
//
// Start and Stop are counted: the first start loads libZelNetBase, reads
// the settings and starts the upload thread; the last stop sets the quit
// flag (which also aborts a request in flight), wakes the thread, joins it,
// stores every event still queued in the local cache and releases the
// library. A start while a first start is still in progress answers 0.
// Print copies the text and returns at once.
//
// Threads: every member may be called from any thread. Start and Stop
// serialise on the state lock; Print takes only the queue lock. The lock
// order is state lock, then queue lock. The upload thread alone sends,
// retries and touches the sender's state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/thread/thread.h"
#include "telemetry/delivery_report.h"
#include "telemetry/event_sender.h"
#include "telemetry/local_cache.h"
#include "telemetry/net_base_client.h"
#include "telemetry/upload_loop.h"

namespace vq::telemetry {

class SpecialLogger {
 public:
  static constexpr size_t kMaxQueued = 0x10000;

  // What a test puts in place of the network, the reporting object, the
  // clocks and the country; empty members take the real ones.
  struct Hooks {
    Poster* poster = nullptr;
    ReportSubmitter* submitter = nullptr;
    std::function<int64_t()> wall_seconds;
    std::function<std::string()> country;
    // Runs on the upload thread after each round.
    std::function<void()> after_round_for_testing;
  };

  SpecialLogger() : SpecialLogger(Hooks{}) {}
  explicit SpecialLogger(Hooks hooks);
  ~SpecialLogger();
  SpecialLogger(const SpecialLogger&) = delete;
  SpecialLogger& operator=(const SpecialLogger&) = delete;

  static SpecialLogger& Instance();

  // 1 when the logger runs, 0 when it cannot.
  int Start();
  // 1 when a copy of `text` was queued; 0 for a null text, a logger that
  // does not run or a full queue.
  int Print(const char16_t* text);
  void Stop();

  bool started() const { return started_.load(); }
  size_t queued() const;
  const TelemetryCounters& counters() const { return counters_; }

 private:
  class Reporter;

  bool StartLocked();
  void StopLocked();
  void Run();
  std::optional<std::u16string> WaitForWork();

  Hooks hooks_;
  std::mutex state_mu_;
  mutable std::mutex queue_mu_;
  std::condition_variable queue_cv_;
  std::atomic<bool> started_{false};
  std::atomic<bool> quit_{false};
  std::atomic<int> start_count_{0};
  std::deque<std::u16string> queue_;
  platform::Thread thread_;

  TelemetryCounters counters_;
  NetBaseClient net_{&quit_};
  std::unique_ptr<ReportSubmitter> submitter_;
  std::unique_ptr<Reporter> reporter_;
  std::unique_ptr<LocalCache> cache_;
  std::unique_ptr<EventSender> sender_;
  std::unique_ptr<UploadLoop> loop_;
};

}  // namespace vq::telemetry
