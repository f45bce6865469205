// vq_uidriver's hold on a running scan: the engine's scan thread stops
// before it reports a chosen event (the quick pass's end, a deep-scan
// percent), so the scanning pages stay on screen while the script looks at
// them, pauses or asks to stop. Released by the script, or after 30 seconds.
// It also counts the engine's events (a scan's progress, each recovered
// file's begin and end): the driver's waits take their deadlines from them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "mainapp/scancore/scan_sinks.h"

namespace vq::uidriver {

class ScanHold final : public ScanEventRelay {
 public:
  // Driver thread: put in front of the program's own relay (Hold does it
  // too).
  void Install();
  // Driver thread. Holds the engine at the first `event` (for deep-scan
  // progress, 4: the first at `percent` or beyond); replaces any hold not
  // yet reached.
  void Hold(int event, float percent);
  void Release();
  // The engine waits at the held event.
  bool Reached();
  // The engine's events passed on so far (any thread).
  uint64_t EventsPassed() const { return passed_.load(); }

  // Engine thread: waits while held, then passes the event on.
  void ScanProgressChanged(int event, float value) override;

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool held_ = false;
  bool reached_ = false;
  int event_ = -1;
  float percent_ = 0;
  std::atomic<uint64_t> passed_{0};
};

}  // namespace vq::uidriver
