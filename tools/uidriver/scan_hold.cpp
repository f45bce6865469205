#include "scan_hold.h"

#include <chrono>

#include "engine/kr_api.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_event_relay.h"

namespace vq::uidriver {

void ScanHold::Install() { KrLogicManager::GetInstance().SetScanEventRelay(this); }

void ScanHold::Hold(int event, float percent) {
  Install();
  std::lock_guard lock(mu_);
  held_ = true;
  reached_ = false;
  event_ = event;
  percent_ = percent;
}

void ScanHold::Release() {
  std::lock_guard lock(mu_);
  held_ = false;
  changed_.notify_all();
}

bool ScanHold::Reached() {
  std::lock_guard lock(mu_);
  return reached_;
}

void ScanHold::ScanProgressChanged(int event, float value) {
  {
    std::unique_lock lock(mu_);
    if (held_ && event == event_ && (event != scan_progress || value >= percent_)) {
      reached_ = true;
      changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !held_; });
      held_ = false;
    }
  }
  ScanProgressRelay::GetInstance().ScanProgressChanged(event, value);
  ++passed_;
}

}  // namespace vq::uidriver
