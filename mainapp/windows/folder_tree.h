// What the two folder pickers (where to scan, where to save) show and do
// in their trees, without windows: this computer's drives under the names
// the home page gives them, the subfolders of a folder read one level at a
// time and in bounded number, the free space of a place, and the folder
// operations of the save picker (a new folder with a free name, a rename
// that never replaces anything). Paths are Linux paths. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders/subfolders.h"

// At most this many subfolders are listed for one folder, and at most
// kMaxReadEntries entries are read to find them: a folder of a million
// files must not stall the window.
inline constexpr size_t kMaxListedSubfolders = 4096;
inline constexpr size_t kMaxReadEntries = 65536;

// The subfolders of `folder` as full paths in the logical name order:
// folders and links to folders, dot-folders included. Empty when the folder
// cannot be read.
std::vector<std::string> ListSubfolders(const std::string& folder, size_t limit = kMaxListedSubfolders);

// True when `folder` holds no subfolder that is not a dot-folder, or cannot
// be read. A folder too large to look through counts as having some.
bool HasNoSubfolders(const std::string& folder);

// Bytes this user may still write on the file system of `path`; 0 when it
// cannot be asked.
uint64_t AvailableBytes(const std::string& path);

// The last component of a path ("/a/b/" gives "b"; "/" gives "/").
std::u16string FolderDisplayName(std::string_view path);

struct FolderTreeDrive {
  std::u16string name;  // the home page's name ("D:Data")
  std::u16string root;  // the lettered root ("D:\")
  std::string mount;    // where it is mounted; empty when it is not
  bool locked = false;  // a BitLocker volume still locked
};
// The lettered root's mount point, empty when it is not mounted.
using MountLookup = std::function<std::string(std::u16string_view drive_root)>;
// The disk model's local volumes, then its external ones, each with its
// mount point (by default from the volume table).
std::vector<FolderTreeDrive> ListPickerDrives(const MountLookup& mount = {});
// Tests: where the pickers' volumes are mounted instead of the volume
// table's answer; empty restores it.
void SetDriveMountLookupForTesting(MountLookup lookup);

// Makes the folder `base` in `parent`, or "base (2)", "base (3)"... when
// the name is taken (never reusing an existing folder). The path made;
// empty when no folder could be made, with the reason in `why` when given.
std::string MakeNewFolder(const std::string& parent, std::u16string_view base,
                          vq::platform::MakeFolderResult* why = nullptr);

// A name a folder may take in its parent: not empty, no "/" or NUL, not
// "." or "..".
bool IsAcceptableFolderName(std::u16string_view name);

// Renames `folder` within its parent to `name`, never replacing an entry of
// that name. The new path; empty when the name is not acceptable or the
// file system refused (the folder keeps its name).
std::string RenameFolder(const std::string& folder, std::u16string_view name);
