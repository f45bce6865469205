// vq_uidriver's hold on a running scan: the engine's scan thread stops
// before it reports a chosen event (the quick pass's end, a deep-scan
// percent), so the scanning pages stay on screen while the script looks at
// them, pauses or asks to stop. Released by the script, or after 30 seconds.
#pragma once

#include <condition_variable>
#include <mutex>

#include "mainapp/scancore/scan_sinks.h"

namespace vq::uidriver {

class ScanHold final : public ScanEventRelay {
 public:
  // Driver thread. Holds the engine at the first `event` (for deep-scan
  // progress, 4: the first at `percent` or beyond); replaces any hold not
  // yet reached.
  void Hold(int event, float percent);
  void Release();
  // The engine waits at the held event.
  bool Reached();

  // Engine thread: waits while held, then passes the event on.
  void ScanProgressChanged(int event, float value) override;

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool held_ = false;
  bool reached_ = false;
  int event_ = -1;
  float percent_ = 0;
};

}  // namespace vq::uidriver
