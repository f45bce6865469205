#include "mainapp/windows/scan_folder.h"

#include <limits.h>
#include <stdlib.h>

#include <memory>
#include <utility>

#include "platform/disks/mount_table.h"
#include "platform/disks/volume_table.h"
#include "platform/text/utf.h"

namespace {

FolderPlaceLookup& Lookup() {
  static FolderPlaceLookup lookup;
  return lookup;
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The file system of the deepest mount holding `path`.
std::string MountedFileSystem(const std::string& path) {
  const vq::disks::MountEntry* holder = nullptr;
  const std::vector<vq::disks::MountEntry> mounts = vq::disks::read_mount_table();
  for (const vq::disks::MountEntry& mount : mounts) {
    const std::string& target = mount.target;
    const bool below =
        path == target || target == "/" ||
        (path.compare(0, target.size(), target) == 0 && path.size() > target.size() && path[target.size()] == '/');
    if (below && (holder == nullptr || target.size() >= holder->target.size()))
      holder = &mount;
  }
  return holder != nullptr ? holder->fs_type : std::string();
}

// The path through its links; the path as given when it cannot be resolved.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

FolderScanPlace SystemPlace(const std::string& real_path) {
  vq::disks::VolumeTable& table = vq::disks::VolumeTable::instance();
  FolderScanPlace place;
  place.drive_path = table.to_drive_path(real_path);
  place.fs_type = MountedFileSystem(real_path);
  if (place.drive_path.empty())
    return place;
  // The volume's own file system, as the engine will meet it.
  if (const std::shared_ptr<const vq::disks::Machine> machine = table.current()) {
    for (const vq::disks::Volume& volume : machine->volumes)
      if (volume.letter != 0 && static_cast<char16_t>(volume.letter) == place.drive_path[0] && !volume.fs.type.empty())
        place.fs_type = volume.fs.type;
  }
  return place;
}

}  // namespace

void SetFolderPlaceLookupForTesting(FolderPlaceLookup lookup) { Lookup() = std::move(lookup); }

bool EngineReadsFileSystem(const std::string& fs_type) {
  for (const char* name : {"ntfs", "ntfs3", "vfat", "msdos", "exfat"})
    if (fs_type == name)
      return true;
  return false;
}

bool IsDriveRoot(const std::u16string& path) {
  return path.size() == 3 && IsLetter(path[0]) && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

std::u16string VolumeRootOf(const std::u16string& folder) {
  if (IsDriveRoot(folder))
    return folder;
  if (folder.empty() || folder[0] != u'/')
    return {};
  const std::string real = RealPath(vq::text::to_utf8(folder));
  std::u16string drive = (Lookup() ? Lookup()(real) : SystemPlace(real)).drive_path;
  if (!drive.empty() && drive.back() != u'\\')
    drive += u'\\';
  return IsDriveRoot(drive) ? drive : std::u16string();
}

FolderScanPlace ResolveScanFolder(const std::u16string& folder, std::u16string* resolved) {
  // A drive path comes from the picker's unmounted volumes: only the engine
  // can look into it.
  if (folder.size() >= 3 && IsLetter(folder[0]) && folder[1] == u':')
    return FolderScanPlace{folder, {}};
  const std::string path = vq::text::to_utf8(folder);
  const std::string real = RealPath(path);
  std::string given = path;
  while (given.size() > 1 && given.back() == '/')
    given.pop_back();
  if (real != path && real != given && resolved != nullptr)
    *resolved = vq::text::from_utf8(real);
  FolderScanPlace place = Lookup() ? Lookup()(real) : SystemPlace(real);
  if (!place.drive_path.empty() && !EngineReadsFileSystem(place.fs_type))
    place.drive_path.clear();
  // The drivers take folders with their closing backslash.
  if (!place.drive_path.empty() && place.drive_path.back() != u'\\')
    place.drive_path += u'\\';
  return place;
}
