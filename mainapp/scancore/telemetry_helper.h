// Usage events of the main program: TelemetryHelper loads the usage-event
// library (libTelemetry.so from the program folder), binds its three
// exports, builds each event's JSON text - the machine, product and account
// fields and the event's name and extension - and hands it to the library,
// which queues and uploads it.
//
// Threads: events come from the UI thread and the DATA thread; building and
// handing over one event happens under a lock, so two events never share the
// cached fields half-written. Init and Uninit run on the UI thread at
// start-up and shutdown. Without the library (missing, not loadable, or
// lacking an export) events are built and logged but go nowhere, and
// EvPrintSpecialLog returns false; nothing is shown to the user.
#pragma once

#include <json/json.h>

#include <mutex>
#include <string>

#include "platform/module/module.h"

class TelemetryHelper {
 public:
  static TelemetryHelper& GetInstance();
  TelemetryHelper() = default;
  virtual ~TelemetryHelper();
  TelemetryHelper(const TelemetryHelper&) = delete;
  TelemetryHelper& operator=(const TelemetryHelper&) = delete;

  // Loads "Telemetry.dll" of the program folder and starts it; true when
  // ready (at once when it is already). A failed Init may be retried.
  bool Init();
  // The same with a library of the program folder named by its full path.
  bool InitFrom(const std::string& path);
  // Stops and unloads the library.
  void Uninit();
  // The event `type` with the extension text `ext`; true when the library
  // queued it.
  bool EvPrintSpecialLog(const std::u16string& type, const std::u16string& ext);

 private:
  using StartFn = void (*)();
  using StopFn = void (*)();
  using PrintFn = bool (*)(const char16_t*);

  void SetFirstEventFieldsLocked();
  void SetEventFieldsLocked(const std::u16string& type, const std::u16string& ext);
  bool PrintLocked(const std::u16string& text);

  std::mutex lock_;  // the cached fields and the library's entries
  Json::Value common_;
  bool initialised_ = false;
  bool started_ = false;
  vq::platform::Module library_;
  StopFn stop_ = nullptr;
  StartFn start_ = nullptr;
  PrintFn print_ = nullptr;
};

// The "le" value of an event for a language setting.
int TelemetryLanguageCode(int language_setting);
