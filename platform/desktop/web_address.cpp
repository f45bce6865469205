#include "platform/desktop/web_address.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/privilege/spawn.h"

namespace vq::platform {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i])
      return false;
  }
  return true;
}

}  // namespace

bool is_web_address(std::string_view url) {
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
      return false;
  }
  std::string_view rest;
  if (starts_with_ignoring_case(url, "https://"))
    rest = url.substr(8);
  else if (starts_with_ignoring_case(url, "http://"))
    rest = url.substr(7);
  else
    return false;
  const size_t host_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, host_end);
  const size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host.front() != ':';
}

std::string find_program_in_path(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos)
    return {};
  const char* path = std::getenv("PATH");
  const std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string_view folder = folders.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate = std::string(folder) + "/" + std::string(name);
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool open_web_address(const std::string& url) {
  if (!is_web_address(url))
    return false;
  const std::string opener = find_program_in_path("xdg-open");
  if (opener.empty())
    return false;
  return spawn_detached({.program = opener, .arguments = {url}}).pid != 0;
}

}  // namespace vq::platform
