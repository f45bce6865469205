// A usage-event library for the main program's tests: the three exports of
// the real one, recording what they are given instead of uploading it, and
// one more export through which the test reads the record. Built without
// EvStopSpecialLog as TelemetryFakeIncomplete.
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Record {
  std::mutex lock;
  int starts = 0;
  int stops = 0;
  std::vector<std::u16string> events;
};

Record& TheRecord() {
  static Record record;
  return record;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void EvStartSpecialLog() {
  std::lock_guard lock(TheRecord().lock);
  ++TheRecord().starts;
}

#ifndef TELEMETRY_FAKE_NO_STOP
__attribute__((visibility("default"))) void EvStopSpecialLog() {
  std::lock_guard lock(TheRecord().lock);
  ++TheRecord().stops;
}
#endif

__attribute__((visibility("default"))) bool EvPrintSpecialLog(const char16_t* text) {
  if (!text)
    return false;
  std::lock_guard lock(TheRecord().lock);
  if (TheRecord().starts == TheRecord().stops)
    return false;  // not running
  TheRecord().events.emplace_back(text);
  return true;
}

// Copies the record: the counts, and the events since the last call.
__attribute__((visibility("default"))) void TelemetryFakeTake(int* starts, int* stops,
                                                              std::vector<std::u16string>* events) {
  std::lock_guard lock(TheRecord().lock);
  *starts = TheRecord().starts;
  *stops = TheRecord().stops;
  events->swap(TheRecord().events);
  TheRecord().events.clear();
}
}
