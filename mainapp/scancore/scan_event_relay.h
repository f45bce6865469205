// The scan drivers' relay of the engine's notify events (installed in
// KrLogicManager at start-up). Runs on the engine's calling thread (SCAN for
// scans, RECV for recoveries) and never blocks:
//
// - scan-state events (0 quick scan started, 2 finished, 3 deep scan
//   started, 6 finished, 7 everything finished) go through the DATA queue,
//   so the main window hears them after every record posted before them;
// - deep-scan progress (4) goes straight to the main window, at most once
//   per percent step (and always at 100);
// - recovery events (8-10) go to the recovery progress window;
// - event 3 also sets the bridge's deep-scan flag;
// - unreadable sectors (12) are counted in the bridge.
// Aborts (1, 5) and parsing (11) are only logged.
#pragma once

#include "mainapp/scancore/scan_sinks.h"

class DataThreadManager;
class KrLogicManager;

class ScanProgressRelay final : public ScanEventRelay {
 public:
  // The relay of the process's bridge and result tree.
  static ScanProgressRelay& GetInstance();
  ScanProgressRelay(KrLogicManager& bridge, DataThreadManager& data) : bridge_(bridge), data_(data) {}

  void ScanProgressChanged(int event, float value) override;

 private:
  void PostToData(void (DataThreadManager::*handler)());
  void Progress(float percent);

  KrLogicManager& bridge_;
  DataThreadManager& data_;
  float last_progress_ = 0;  // SCAN thread only
};
