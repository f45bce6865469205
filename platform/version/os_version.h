// The operating system's version, in place of the kernel's version record:
// the kernel release from uname (its first three numbers stand for major,
// minor and build) and the distribution from os-release
// (/etc/os-release, else /usr/lib/os-release). Any thread; no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::platform {

struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string kernel_release;  // uname -r, e.g. "6.1.0-18-amd64"
  std::string machine;         // uname -m, e.g. "x86_64"
  std::string name;            // os-release NAME, e.g. "Debian GNU/Linux"
  std::string version_id;      // os-release VERSION_ID, e.g. "12"
  std::string pretty_name;     // os-release PRETTY_NAME
};

// False when uname fails; os-release fields stay empty when it is missing.
[[nodiscard]] bool read_os_version(OsVersion* out);

// The machine's host name (uname's node name), empty when unknown.
std::string host_name();

// "6.1.0-18-amd64" -> 6, 1, 0; missing numbers are 0.
void parse_kernel_release(std::string_view release, OsVersion* out);
// Fills name, version_id and pretty_name from an os-release text.
void parse_os_release(std::string_view text, OsVersion* out);

}  // namespace vq::platform
