// The exports of libTelemetry.so: C functions bound by name. Nothing
// throws across them.
#include "telemetry/special_logger.h"

#define TELEMETRY_EXPORT extern "C" __attribute__((visibility("default")))

using vq::telemetry::SpecialLogger;

TELEMETRY_EXPORT int EvStartSpecialLog() noexcept {
  try {
    return SpecialLogger::Instance().Start();
  } catch (...) {
    return 0;
  }
}

TELEMETRY_EXPORT int EvPrintSpecialLog(const char16_t* json) noexcept {
  try {
    return SpecialLogger::Instance().Print(json);
  } catch (...) {
    return 0;
  }
}

TELEMETRY_EXPORT void EvStopSpecialLog() noexcept {
  try {
    SpecialLogger::Instance().Stop();
  } catch (...) {
  }
}
