// What a folder's file system allows: its size, its free space for this user and
// whether it is mounted read-only or without running programs, and whether
// this user may list, enter and create files in the folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vq::platform {

struct FileSystemFacts {
  uint64_t free_bytes = 0;  // available to this user, not only to root
  uint64_t total_bytes = 0;
  bool read_only = false;
  bool no_exec = false;
  uint64_t device = 0;  // the device number of `path` itself (st_dev), 0 when unknown
};

// Null when the file system of `path` cannot be asked.
std::optional<FileSystemFacts> file_system_facts(const std::string& path);

// True when this user may read, write and enter the folder (by its mode
// and the mount; a probe file tells more).
bool folder_allows_files(const std::string& path);

}  // namespace vq::platform
