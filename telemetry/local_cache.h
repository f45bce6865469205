// The local cache of undelivered usage events, kept in the local machine's
// settings (platform/settings) under kLocalCacheKey, one string value per
// event named by the local date it was stored on: "2024-03-07" for the
// day's first event, "2024-03-07#2", "#3", ... for later ones, at most
// kMaxEvents values in all.
//
// A pass (Resend) sends every value younger than 31 days with its age in
// whole days as "local_time_span" and deletes what was delivered; values
// that are older, of another type, empty, or named other than by a possible
// date are deleted unsent. Store failures only mean nothing is cached.
//
// Used by the upload thread, and by the logger's stop after that thread has
// ended; the store itself is safe across threads and processes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"

namespace vq::telemetry {

inline constexpr char16_t kLocalCacheKey[] = u"SOFTWARE\\ZelWardex\\Telemetry\\LocalCache";

class LocalCache {
 public:
  static constexpr size_t kMaxEvents = 100;
  static constexpr int64_t kMaxAgeSeconds = int64_t{31} * 86400;

  explicit LocalCache(platform::SettingsStore store) : store_(std::move(store)) {}

  // Stores a copy of `event` under the date of `now` (seconds since 1970);
  // the value's name, or empty when nothing was written (empty event, full
  // cache, store failure).
  std::u16string Save(std::u16string_view event, int64_t now);
  void Delete(const std::u16string& name);
  // One pass over the cache at `now`; `send` answers whether an event was
  // delivered.
  void Resend(int64_t now, const std::function<bool(std::u16string_view)>& send);

 private:
  platform::SettingsStore store_;
};

// "%Y-%m-%d" of the local date of `now`.
std::u16string LocalDateName(int64_t now);
// Local midnight of the date a value's name gives; none for a name that is
// not a possible date (optionally followed by "#" and a number).
std::optional<int64_t> MidnightOfName(std::u16string_view name);

}  // namespace vq::telemetry
