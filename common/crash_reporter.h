// The optional crash reporter "FaultReport": loaded from the program folder
// when its file is there, told when the program starts ("Initialize") and
// when it ends ("OnExiting"), both without arguments and results. A missing
// file or export is skipped without a word. UI thread.
#pragma once

#include <string>

#include "platform/module/module.h"

// The reporter's name as the programs look it up (FindMakerDll).
inline constexpr char16_t kCrashReporterModule[] = u"FaultReport.dll";

class CrashReporter {
 public:
  // The reporter in the program folder, or the library at `path` (tests).
  CrashReporter();
  explicit CrashReporter(const std::string& path);

  void Initialize();
  void OnExiting();

 private:
  void Call(const char* export_name);
  vq::platform::Module module_;
};
