#include "setup/windows/install_folder_check.h"

#include <atomic>
#include <chrono>

#include "platform/folders/file_system_facts.h"
#include "platform/folders/folders.h"
#include "platform/process/session_id.h"

namespace {

// Names that collide with a file already there are skipped, not replaced.
constexpr int kProbeAttempts = 8;

class ProcessFileSystemProbe final : public FileSystemProbe {
 public:
  bool IsFolder(const std::string& path) override { return vq::platform::is_folder(path); }

  std::optional<MountFacts> Mount(const std::string& path) override {
    const std::optional<vq::platform::FileSystemFacts> facts = vq::platform::file_system_facts(path);
    if (!facts)
      return std::nullopt;
    return MountFacts{facts->free_bytes, facts->read_only, facts->no_exec};
  }

  // The probe is created exclusively under a name nobody uses and removed
  // again, so it can never replace a file of the folder.
  bool CanCreateFiles(const std::string& folder) override {
    if (!vq::platform::folder_allows_files(folder))
      return false;
    static std::atomic<unsigned> next{0};
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
      const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
      const std::string path = folder + "/.HITTEST_" + std::to_string(vq::platform::current_process_id()) + "_" +
                               std::to_string(next++) + "_" + std::to_string(ticks) + ".tmp";
      if (vq::platform::path_exists(path))
        continue;  // taken: try the next name
      return vq::platform::can_create_file(path);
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
