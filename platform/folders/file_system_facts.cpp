#include "platform/folders/file_system_facts.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vq::platform {

std::optional<FileSystemFacts> file_system_facts(const std::string& path) {
  struct statvfs vfs {};
  if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0)
    return std::nullopt;
  FileSystemFacts facts;
  facts.free_bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
  facts.total_bytes = static_cast<uint64_t>(vfs.f_blocks) * static_cast<uint64_t>(vfs.f_frsize);
  facts.read_only = (vfs.f_flag & ST_RDONLY) != 0;
  facts.no_exec = (vfs.f_flag & ST_NOEXEC) != 0;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0)
    facts.device = static_cast<uint64_t>(status.st_dev);
  return facts;
}

bool folder_allows_files(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
}

}  // namespace vq::platform
