#include "platform/process/session_id.h"

#include <unistd.h>

#include <charconv>
#include <fstream>

namespace vq::platform {

namespace {
// What the kernel reports for a process outside every audit session.
constexpr uint32_t kNoSession = 0xFFFFFFFF;
}  // namespace

uint32_t parse_session_id(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' '))
    --end;
  uint32_t id = 0;
  const auto [last, error] = std::from_chars(text.data(), text.data() + end, id);
  if (end == 0 || error != std::errc() || last != text.data() + end || id == kNoSession)
    return 0;
  return id;
}

int32_t current_process_id() { return static_cast<int32_t>(::getpid()); }

int32_t parent_process_id() { return static_cast<int32_t>(::getppid()); }

uint32_t current_session_id() {
  std::ifstream in("/proc/self/sessionid");
  std::string text;
  if (!in || !std::getline(in, text))
    return 0;
  return parse_session_id(text);
}

}  // namespace vq::platform
