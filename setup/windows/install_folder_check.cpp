#include "setup/windows/install_folder_check.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "platform/fd/unique_fd.h"
#include "platform/folders/beneath.h"

namespace {

// Names that collide with a file already there are skipped, not replaced.
constexpr int kProbeAttempts = 8;

class ProcessFileSystemProbe final : public FileSystemProbe {
 public:
  bool IsFolder(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  std::optional<MountFacts> Mount(const std::string& path) override {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0)
      return std::nullopt;
    MountFacts facts;
    facts.free_bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    facts.read_only = (vfs.f_flag & ST_RDONLY) != 0;
    facts.no_exec = (vfs.f_flag & ST_NOEXEC) != 0;
    return facts;
  }

  bool CanCreateFiles(const std::string& folder) override {
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
      return false;
    static std::atomic<unsigned> next{0};
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
      const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
      const std::string path = folder + "/.HITTEST_" + std::to_string(::getpid()) + "_" + std::to_string(next++) + "_" +
                               std::to_string(ticks) + ".tmp";
      int error = 0;
      vq::platform::UniqueFd file = vq::platform::create_new_file(path, 0600, &error);
      if (file.valid()) {
        file.reset();
        ::unlink(path.c_str());
        return true;
      }
      if (error != EEXIST)
        return false;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<FileSystemProbe> MakeFileSystemProbe() { return std::make_unique<ProcessFileSystemProbe>(); }

FolderVerdict CheckInstallFolder(FileSystemProbe& probe, const std::string& folder) {
  if (folder.empty() || folder.front() != '/' || !probe.IsFolder(folder))
    return FolderVerdict::kInvalid;
  const std::optional<MountFacts> mount = probe.Mount(folder);
  // A read-only or noexec mount cannot hold a program that runs.
  if (mount && (mount->read_only || mount->no_exec))
    return FolderVerdict::kNotWritable;
  if (!probe.CanCreateFiles(folder))
    return FolderVerdict::kNotWritable;
  if (!mount)
    return FolderVerdict::kInvalid;
  return mount->free_bytes > kMinInstallFreeBytes ? FolderVerdict::kUsable : FolderVerdict::kNoSpace;
}

const char16_t* FolderVerdictTip(FolderVerdict verdict) {
  switch (verdict) {
    case FolderVerdict::kUsable: return nullptr;
    case FolderVerdict::kNotWritable: return u"STRID_MERROW_TIPS_DIR_NOTWRITE";
    case FolderVerdict::kNoSpace: return u"STRID_MERROW_TIPS_DIR_NOSPACE";
    case FolderVerdict::kInvalid: return u"STRID_MERROW_TIPS_DIR_UNVALID";
  }
  return nullptr;
}
