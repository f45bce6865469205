#include "telemetry/local_cache.h"

#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "telemetry/event_json.h"

namespace vq::telemetry {

namespace {

using platform::SettingsStatus;

// Reads exactly `width` digits at `*pos`.
bool ReadNumber(std::u16string_view text, size_t* pos, size_t width, int* out) {
  if (*pos + width > text.size())
    return false;
  int value = 0;
  for (size_t i = 0; i < width; ++i) {
    char16_t c = text[*pos + i];
    if (c < u'0' || c > u'9')
      return false;
    value = value * 10 + (c - u'0');
  }
  *pos += width;
  *out = value;
  return true;
}

bool ReadChar(std::u16string_view text, size_t* pos, char16_t expected) {
  if (*pos >= text.size() || text[*pos] != expected)
    return false;
  ++*pos;
  return true;
}

bool IsSuffix(std::u16string_view rest) {
  if (rest.empty())
    return true;
  if (rest.size() < 2 || rest.size() > 5 || rest[0] != u'#')
    return false;
  for (char16_t c : rest.substr(1)) {
    if (c < u'0' || c > u'9')
      return false;
  }
  return true;
}

}  // namespace

std::u16string LocalDateName(int64_t now) {
  const time_t t = static_cast<time_t>(now);
  tm local{};
  if (!localtime_r(&t, &local))
    return {};
  return text::wformat(u"%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<int64_t> MidnightOfName(std::u16string_view name) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0;
  if (!ReadNumber(name, &pos, 4, &year) || !ReadChar(name, &pos, u'-') || !ReadNumber(name, &pos, 2, &month) ||
      !ReadChar(name, &pos, u'-') || !ReadNumber(name, &pos, 2, &day) || !IsSuffix(name.substr(pos)))
    return std::nullopt;
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31)
    return std::nullopt;
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_isdst = -1;
  const time_t midnight = mktime(&local);
  // A day the month does not have comes back normalised into the next month.
  if (midnight == static_cast<time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1)
    return std::nullopt;
  return static_cast<int64_t>(midnight);
}

std::u16string LocalCache::Save(std::u16string_view event, int64_t now) {
  if (event.empty())
    return {};
  const std::u16string today = LocalDateName(now);
  const std::vector<std::u16string> names = store_.value_names(kLocalCacheKey);
  if (today.empty() || names.size() >= kMaxEvents)
    return {};
  for (size_t n = 1; n <= kMaxEvents; ++n) {
    std::u16string name = n == 1 ? today : today + text::wformat(u"#%u", static_cast<unsigned>(n));
    if (std::find(names.begin(), names.end(), name) != names.end())
      continue;
    return store_.set_string(kLocalCacheKey, name, event) == SettingsStatus::Ok ? name : std::u16string();
  }
  return {};
}

void LocalCache::Delete(const std::u16string& name) {
  if (!name.empty())
    (void)store_.delete_value(kLocalCacheKey, name);  // an event that stays is sent again
}

void LocalCache::Resend(int64_t now, const std::function<bool(std::u16string_view)>& send) {
  // Names are listed once: deleting one never moves another past the walk.
  for (const std::u16string& name : store_.value_names(kLocalCacheKey)) {
    platform::SettingValue value;
    if (store_.get(kLocalCacheKey, name, &value) != SettingsStatus::Ok)
      continue;
    const std::optional<int64_t> midnight = MidnightOfName(name);
    if (value.type != platform::SettingType::String || value.text.empty() || !midnight) {
      Delete(name);
      continue;
    }
    const int64_t age = now - *midnight;
    if (age >= kMaxAgeSeconds) {
      Delete(name);
      continue;
    }
    std::u16string event = value.text;
    if (std::optional<Json::Value> json = ParseEvent(event); json && json->isObject()) {
      (*json)["local_time_span"] = Json::UInt64(age > 0 ? age / 86400 : 0);
      event = WriteStyled(*json);
    }
    if (send(event))
      Delete(name);
  }
}

}  // namespace vq::telemetry
