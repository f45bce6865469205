#include "platform/process/process_image.h"

#include <unistd.h>

#include <vector>

namespace vq::platform {

std::string process_image_path(int pid) {
  if (pid <= 0)
    return {};
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
    return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace vq::platform
