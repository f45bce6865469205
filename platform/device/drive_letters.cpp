#include "platform/device/drive_letters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/fd/fd_io.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/runtime_folder.h"

namespace vq::device {

namespace {

constexpr char kFileName[] = "drive-letters";
// 26 letters of device paths: far below this.
constexpr size_t kMaxFileBytes = size_t{64} * 1024;

std::string letters_file() {
  const std::string folder = platform::user_runtime_subfolder("devices");
  return folder.empty() ? std::string() : folder + "/" + kFileName;
}

}  // namespace

bool publish_drive_letters(const std::vector<DeviceMapEntry>& letters) {
  const std::string path = letters_file();
  if (path.empty())
    return false;
  std::string text;
  for (const DeviceMapEntry& entry : letters) {
    if (entry.key.size() != 1 || entry.target.path.find(';') != std::string::npos)
      continue;
    text += entry.key + "=" + entry.target.path + ";";
  }
  std::string temporary = path + ".XXXXXX";
  platform::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid())
    return false;
  const bool written = platform::write_all(fd.get(), text.data(), text.size()).ok() && fd.close() == 0;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::vector<DeviceMapEntry> published_drive_letters() {
  const std::string path = letters_file();
  if (path.empty())
    return {};
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  std::string text(kMaxFileBytes, '\0');
  const ssize_t n = ::pread(fd.get(), text.data(), text.size(), 0);
  if (n <= 0)
    return {};
  text.resize(static_cast<size_t>(n));
  std::vector<DeviceMapEntry> entries;
  for (DeviceMapEntry& entry : parse_device_map(text)) {
    if (entry.key.size() == 1)
      entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace vq::device
