// Opening FAT images as volumes and reading back what a scan reported, for
// the scanner's tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/fs_factory.h"
#include "engine/core/volume_io.h"
#include "engine/testing/fake_host.h"
#include "platform/fd/fd_io.h"

namespace kr::testing {

// A volume over an image file, built the way the boot-sector search builds
// it (whole volume at offset 0); null when the file is missing.
inline std::unique_ptr<recover_impl> open_fat_image(const std::string& path, int kind, bool deep = false) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return nullptr;
  auto boot = std::make_shared<_boot_sector>();
  if (read_at(fd, boot->bytes, 0, 512) != 512) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<recover_impl> volume = make_fat_volume(kind, fd, boot, 0, deep);
  volume->adopt_recovery_fd(vq::platform::duplicate_fd(fd));
  ::close(fd);
  return volume;
}

// Full paths ("a\b") of the records by context, from the first report of
// each context; records of the root itself are not reported.
inline std::map<void*, std::u16string> record_paths(const FakeHost& host) {
  std::map<void*, std::u16string> paths;
  for (const Record& r : host.records) {
    if (paths.count(r.context))
      continue;
    auto parent = paths.find(r.parent_context);
    paths[r.context] = parent == paths.end() ? r.name : parent->second + u"\\" + r.name;
  }
  return paths;
}

// The names of the inserted records (1 and 256), in report order.
inline std::vector<std::u16string> inserted_names(const FakeHost& host) {
  std::vector<std::u16string> names;
  for (const Record& r : host.records)
    if (r.operation == data_insert_folder || r.operation == data_insert_file)
      names.push_back(r.name);
  return names;
}

inline std::string read_file(const std::string& path) {
  std::string data;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return data;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    data.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return data;
}

inline int count_of(const std::vector<std::u16string>& names, const std::u16string& name) {
  int n = 0;
  for (const auto& x : names)
    n += x == name;
  return n;
}

}  // namespace kr::testing
