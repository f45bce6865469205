// One level of a folder's subfolders, read in bounded number, and making a
// folder that must not exist yet, for the folder pickers (renaming without
// replacing is folders.h's). Any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vq::platform {

// Calls `visit` with the name of each entry of `folder` that is a folder
// or a link to one ("." and ".." left out), in the file system's order,
// until it returns false. At most `max_entries` entries are read.
enum class SubfolderWalk { done, cut, unreadable };
SubfolderWalk for_each_subfolder(const std::string& folder, size_t max_entries,
                                 const std::function<bool(const char* name)>& visit);

// denied: the parent takes no new entries (no right to write, a read-only
// file system); full: no room on the file system; failed: anything else.
enum class MakeFolderResult { made, exists, denied, full, failed };
// mkdir of `path`; never reuses an existing entry.
MakeFolderResult make_new_folder(const std::string& path);

}  // namespace vq::platform
