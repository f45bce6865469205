// Whether a folder the user chose can take the installation: it exists, the
// installer can create files in it, its file system is mounted writable and
// lets programs run, and more than 100 MiB are free for the user there. The
// checks reach the file system through a FileSystemProbe, which tests
// replace. Any thread; no state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

inline constexpr uint64_t kMinInstallFreeBytes = 104857600;  // 100 MiB

// What statvfs says of the file system holding a path.
struct MountFacts {
  uint64_t free_bytes = 0;  // available to an unprivileged user
  bool read_only = false;
  bool no_exec = false;
};

class FileSystemProbe {
 public:
  virtual ~FileSystemProbe() = default;
  // A folder (links followed).
  virtual bool IsFolder(const std::string& path) = 0;
  // nullopt when the file system cannot be asked.
  virtual std::optional<MountFacts> Mount(const std::string& path) = 0;
  // Reading and writing are allowed and a probe file could be created in it
  // (and was removed again).
  virtual bool CanCreateFiles(const std::string& folder) = 0;
};

// statvfs, access and an exclusively created probe file of a unique name
// ("HITTEST_<pid>_<n>_<ticks>.tmp", hidden by its leading dot), never one
// that replaces a file of the user.
std::unique_ptr<FileSystemProbe> MakeFileSystemProbe();

enum class FolderVerdict {
  kUsable,       // install into <folder>/Vaultiq
  kNotWritable,  // STRID_MERROW_TIPS_DIR_NOTWRITE
  kNoSpace,      // STRID_MERROW_TIPS_DIR_NOSPACE
  kInvalid,      // STRID_MERROW_TIPS_DIR_UNVALID
};

// `folder` is not empty (an empty choice is a cancelled one).
FolderVerdict CheckInstallFolder(FileSystemProbe& probe, const std::string& folder);

// The language text id of a verdict's tip; null for kUsable.
const char16_t* FolderVerdictTip(FolderVerdict verdict);
