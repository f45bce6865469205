// The deep-scan driver of one volume (scan_sector): made by the volume's
// deep stage (recover_impl::run_deep_scan) after the host agreed to the deep
// scan, it reads what the quick scan did not account for, and afterwards
// serves the items it reported (recovery). It stays with its volume until the
// volume closes. Runs on the scanning thread; recoveries on the caller's.
//
// Carving is not part of the engine yet: run finds nothing, and no item of
// the deep scan exists to recover.
#pragma once

#include <memory>

#include "engine/core/records.h"

namespace kr {

class recover_impl;

class scan_sector {
 public:
  explicit scan_sector(recover_impl& volume) : volume_(volume) {}

  void run();
  // Writes an item the deep scan reported to a new file `destination`.
  bool recover_file(tagFileInfo& item, const char16_t* destination, int* error);

 private:
  recover_impl& volume_;
};

}  // namespace kr
