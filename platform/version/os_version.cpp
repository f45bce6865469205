#include "platform/version/os_version.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace vq::platform {

namespace {

// os-release values may be quoted with ' or " and use backslash escapes.
std::string unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size())
      ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

void parse_kernel_release(std::string_view release, OsVersion* out) {
  uint32_t numbers[3] = {0, 0, 0};
  size_t pos = 0;
  for (uint32_t& number : numbers) {
    size_t start = pos;
    uint64_t value = 0;
    while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
      value = std::min<uint64_t>(value * 10 + static_cast<uint32_t>(release[pos] - '0'), UINT32_MAX);
      ++pos;
    }
    number = static_cast<uint32_t>(value);
    // The numbers end at the first piece that is not "digits followed by '.'".
    if (pos == start || pos >= release.size() || release[pos] != '.')
      break;
    ++pos;
  }
  out->major = numbers[0];
  out->minor = numbers[1];
  out->build = numbers[2];
}

void parse_os_release(std::string_view text, OsVersion* out) {
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#')
      continue;
    std::string key = line.substr(0, eq);
    std::string value = unquote(std::string_view(line).substr(eq + 1));
    if (key == "NAME")
      out->name = value;
    else if (key == "VERSION_ID")
      out->version_id = value;
    else if (key == "PRETTY_NAME")
      out->pretty_name = value;
  }
}

bool read_os_version(OsVersion* out) {
  *out = OsVersion();
  utsname names{};
  if (uname(&names) != 0)
    return false;
  out->kernel_release = names.release;
  out->machine = names.machine;
  parse_kernel_release(out->kernel_release, out);
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in)
      continue;
    std::ostringstream text;
    text << in.rdbuf();
    parse_os_release(text.str().substr(0, 65536), out);
    break;
  }
  return true;
}

std::string host_name() {
  utsname names{};
  return uname(&names) == 0 ? std::string(names.nodename) : std::string();
}

}  // namespace vq::platform
