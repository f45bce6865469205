#include "makerbase/os_info.h"

#include <mutex>

#include "platform/text/utf.h"

namespace {

// "22.04" -> 22, 4, 0; false when the text does not start with a number.
bool ParseReleaseNumbers(std::string_view text, OsVersionInfo* out) {
  uint32_t* parts[] = {&out->major, &out->minor, &out->build};
  size_t at = 0;
  for (size_t i = 0; i < 3; ++i) {
    size_t start = at;
    uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= 0xFFFFFFFF)
      value = value * 10 + static_cast<uint64_t>(text[at++] - '0');
    if (at == start)
      return i > 0;
    *parts[i] = static_cast<uint32_t>(value > 0xFFFFFFFF ? 0xFFFFFFFF : value);
    if (at >= text.size() || text[at] != '.')
      return true;
    ++at;
  }
  return true;
}

}  // namespace

OsVersionInfo OsVersionInfoFrom(const vq::platform::OsVersion& version) {
  OsVersionInfo info;
  info.name = vq::text::from_utf8(version.pretty_name.empty() ? version.name : version.pretty_name);
  if (!ParseReleaseNumbers(version.version_id, &info)) {
    info.major = version.major;
    info.minor = version.minor;
    info.build = version.build;
  }
  return info;
}

void GetOsVersionInfo(OsVersionInfo* out) {
  static std::once_flag once;
  static OsVersionInfo cached;
  std::call_once(once, [] {
    vq::platform::OsVersion version;
    (void)vq::platform::read_os_version(&version);  // fields stay empty when it fails
    cached = OsVersionInfoFrom(version);
  });
  if (out)
    *out = cached;
}

bool IsWindowsVistaOrLater() { return true; }

bool IsWindowsXP() { return false; }

bool WriteRegistryString(std::u16string_view subkey, std::u16string_view value_name, std::u16string_view text,
                         vq::platform::SettingsStore* root) {
  if (!root || subkey.empty())
    return false;
  return root->set_string(subkey, value_name, text) == vq::platform::SettingsStatus::Ok;
}
