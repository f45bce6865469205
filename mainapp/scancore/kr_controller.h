// The scan control the engine polls while it scans or recovers
// (controllerimpl): stop requests, pause and resume.
//
// A paused controller blocks the engine thread that polls it inside
// is_cancelled until it is resumed; a stop (KrLogicManager::StopScan)
// resumes first and then cancels, so the engine's next poll sees the stop.
// Only a controller marked started tells the main window that a stopped
// scan has returned (WM_SCAN_STATE_CHANGED with ScanState_Stop).
//
// Any member from any thread: the words change by atomic compare-exchange,
// the gate is a manual-reset event (set = running). cancel and clear_cancel
// never block, even on a paused controller.
#pragma once

#include <atomic>

#include "engine/kr_api.h"
#include "platform/thread/event.h"

class KrController final : public controllerimpl {
 public:
  KrController() = default;
  ~KrController() = default;
  KrController(const KrController&) = delete;
  KrController& operator=(const KrController&) = delete;

  // True once cancelled; on a paused controller waits until resumed first.
  bool is_cancelled() override;
  // Posts WM_SCAN_STATE_CHANGED (ScanState_Stop) to the main window when
  // this controller was marked started.
  void notify() override;
  void cancel() override;

  bool is_paused() const { return !gate_.is_set(); }
  // True when paused afterwards.
  bool pause();
  // True when it was paused and now runs.
  bool resume();
  void clear_cancel();
  void mark_started();

 private:
  vq::platform::ManualResetEvent gate_{true};
  std::atomic<int> cancelled_{0};
  std::atomic<int> started_{0};
};
