// One level of a folder's subfolders, read in bounded number, and the two
// folder operations a folder picker offers: making a folder that must not
// exist yet, and renaming one without replacing anything. Any thread.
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

enum class MakeFolderResult { made, exists, failed };
// mkdir of `path`; never reuses an existing entry.
MakeFolderResult make_new_folder(const std::string& path);

// Moves `from` to `to` unless an entry named `to` exists (RENAME_NOREPLACE).
bool rename_without_replacing(const std::string& from, const std::string& to);

}  // namespace vq::platform
