// The operating system's version and the settings writer of the account
// service.
//
// The version record holds the distribution's release from os-release
// (VERSION_ID "12" is 12.0.0, "22.04" is 22.4.0) with its PRETTY_NAME; a
// system whose os-release has no VERSION_ID gives the kernel release's
// numbers instead. It is read once per process. The platform family is
// always 2 (the family of current systems), and the tests for old systems
// answer as on a current one: IsWindowsVistaOrLater is true and IsWindowsXP
// false, so every branch written for current systems is taken.
//
// Any thread; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"
#include "platform/version/os_version.h"

struct OsVersionInfo {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform_id = 2;
  std::u16string name;  // e.g. "Debian GNU/Linux 12 (bookworm)"
};

// The record of this system, computed at the first call and copied out.
void GetOsVersionInfo(OsVersionInfo* out);
// The record made from what platform/version read.
OsVersionInfo OsVersionInfoFrom(const vq::platform::OsVersion& version);

bool IsWindowsVistaOrLater();
bool IsWindowsXP();

// Writes a string value; false for a null store, an empty subkey or a
// failed write.
bool WriteRegistryString(std::u16string_view subkey, std::u16string_view value_name, std::u16string_view text,
                         vq::platform::SettingsStore* root);
