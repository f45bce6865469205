// The mounted file systems, read with libmount from the mount table the
// kernel gives this process, and the space of a mounted file system.
// Stateless; any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::disks {

struct MountEntry {
  dev_t device = 0;     // the mounted device's number
  std::string root;     // the folder of the file system mounted ("/" unless a bind mount)
  std::string target;   // where it is mounted
  std::string fs_type;  // "ext4", "vfat", ...
  std::string options;  // all options, comma-separated
};

// In mount order; empty when the table cannot be read.
std::vector<MountEntry> read_mount_table(const std::string& mountinfo_path = "/proc/self/mountinfo");

// Whether `option` ("discard") is one of the comma-separated options.
bool has_mount_option(const std::string& options, const std::string& option);

struct FileSystemSpace {
  uint64_t total_units = 0;
  uint64_t free_units = 0;
  uint32_t unit_size = 0;  // bytes
};

// The space of the file system mounted at `target`.
[[nodiscard]] std::optional<FileSystemSpace> file_system_space(const std::string& target);

}  // namespace vq::disks
