// The local time zone: the offset from UTC at a moment, as the C library's
// local time gives it (TZ and the system's zone data).
//
// Asking the C library for every record of a scan is slow; offsets change
// only on quarter-hour boundaries, so each thread keeps the last answer for
// its quarter hour. A change of TZ while the program runs is therefore seen
// from the next quarter hour asked about. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>

namespace vq::platform {

// Seconds to add to a UTC time (seconds since 1970) to get local time; none
// when the moment cannot be converted.
[[nodiscard]] std::optional<int64_t> local_utc_offset(int64_t unix_seconds);

}  // namespace vq::platform
