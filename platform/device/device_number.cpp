#include "platform/device/device_number.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device/device_map.h"
#include "platform/text/utf.h"

namespace vq::device {

namespace {

constexpr char kDiskKeyPrefix[] = "PHYSICALDRIVE";

// The one device a device-mapper device reads from ("slaves"), or empty.
std::string only_slave(const std::string& folder) {
  std::string found;
  if (DIR* dir = ::opendir((folder + "/slaves").c_str())) {
    int count = 0;
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.' && ++count == 1)
        found = folder + "/slaves/" + e->d_name;
    }
    ::closedir(dir);
    if (count != 1)
      found.clear();
  }
  return found;
}

}  // namespace

std::string block_disk_name(dev_t rdev) {
  std::string link = "/sys/dev/block/" + std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev));
  // A decrypted mapping (an unlocked volume) belongs to the disk it reads
  // from; stacks of mappings are short.
  for (int depth = 0; depth < 8; ++depth) {
    char resolved[PATH_MAX];
    if (::realpath(link.c_str(), resolved) == nullptr)
      return {};
    std::string folder = resolved;
    struct stat st {};
    if (::stat((folder + "/dm").c_str(), &st) == 0) {
      link = only_slave(folder);
      if (link.empty())
        return {};
      continue;
    }
    // A partition's folder sits inside its disk's folder.
    if (::stat((folder + "/partition").c_str(), &st) == 0)
      folder = folder.substr(0, folder.rfind('/'));
    return folder.substr(folder.rfind('/') + 1);
  }
  return {};
}

namespace {

int number_of_block_device(dev_t rdev) {
  const std::string name = block_disk_name(rdev);
  if (name.empty())
    return -1;
  const std::vector<std::string> disks = whole_disks();
  for (size_t i = 0; i < disks.size(); ++i) {
    if (disks[i] == "/dev/" + name)
      return static_cast<int>(i);
  }
  return -1;
}

bool same_file(const std::string& path, const struct stat& file) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

// A "PhysicalDriveN" entry of the file first; else the first letter whose
// image it is stands for its disk.
int number_of_mapped_file(const struct stat& file) {
  const std::vector<DeviceMapEntry> map = current_device_map();
  for (const DeviceMapEntry& entry : map) {
    if (entry.key.rfind(kDiskKeyPrefix, 0) != 0 || !same_file(entry.target.path, file))
      continue;
    const std::string digits = entry.key.substr(sizeof kDiskKeyPrefix - 1);
    char* end = nullptr;
    const long n = std::strtol(digits.c_str(), &end, 10);
    if (!digits.empty() && *end == '\0' && n >= 0 && n <= INT_MAX)
      return static_cast<int>(n);
  }
  for (const DeviceMapEntry& entry : map) {
    if (entry.key.size() == 1 && same_file(entry.target.path, file))
      return letter_disk_number(entry.key[0]);
  }
  return -1;
}

}  // namespace

int storage_device_number(std::u16string_view device_path) {
  std::string path;
  if (!device_key(device_path).empty()) {
    const std::optional<DeviceTarget> target = resolve_device(device_path);
    if (!target)
      return -1;
    path = target->path;
  } else {
    path = vq::text::to_utf8(device_path);
  }
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0)
    return -1;
  if (S_ISBLK(st.st_mode))
    return number_of_block_device(st.st_rdev);
  if (S_ISREG(st.st_mode))
    return number_of_mapped_file(st);
  return -1;
}

}  // namespace vq::device
