// Where a folder scan goes: the Linux folder the user chose, resolved
// through links, as the drive path the scan drivers take ("D:\Photos\"), or
// the file system that keeps it from being scanned. Any thread.
#pragma once

#include <functional>
#include <string>

struct FolderScanPlace {
  std::u16string drive_path;  // empty: refused
  std::string fs_type;        // the file system of the folder ("ext4"); empty when not known
};

// The place of a folder given by its real Linux path: the lettered volume
// holding it and that volume's file system. By default the volume table and
// the mount table answer.
using FolderPlaceLookup = std::function<FolderScanPlace(const std::string& real_path)>;
void SetFolderPlaceLookupForTesting(FolderPlaceLookup lookup);

// Whether the engine reads a file system of that name (as libblkid or the
// mount table name it).
bool EngineReadsFileSystem(const std::string& fs_type);

// The drive path to scan for `folder` (a Linux path, or a drive path such as
// "E:\" that passes as it is); empty, with the file system named, when the
// folder is on no lettered volume or on one the engine does not read.
// `resolved` is set when the path led through a link elsewhere.
FolderScanPlace ResolveScanFolder(const std::u16string& folder, std::u16string* resolved);

// "X:\": the root of a lettered volume.
bool IsDriveRoot(const std::u16string& path);

// The root of the lettered volume that `folder` is the root of, given as
// that drive path ("E:\") or as the Linux folder where the whole volume is
// mounted (what the scan-folder picker returns for a volume); empty for any
// other folder. Whatever the volume's file system: it is scanned as the
// volume, as its home-page tile would scan it.
std::u16string VolumeRootOf(const std::u16string& folder);
