// Where krtool puts a recovered item: its engine path ("C:\A\B\name") below
// the output folder, the volume ("C:", a first component ending in ":") left
// out and every other component made harmless, so nothing from the medium can
// place a file outside the folder. An item whose folder is lost (the engine
// reports it with the path-lost status, and its path has no volume:
// "Draft\notes.txt") goes under a folder of its own, "Lost files", keeping the
// lost folder's name. The folders are made beneath the output folder without
// following links (platform/folders/beneath.h), so links already standing in
// it cannot either.
#pragma once

#include <string>

namespace krtool {

// One component as a Linux file name: "/" and NUL become "_", and an empty
// name, "." or ".." gets a "_" in front.
std::string safe_component(const std::u16string& piece);

// Where items whose folder is lost go, inside the output folder.
inline constexpr char kLostFilesFolder[] = "Lost files";

// The destination of an item below the output folder, as a relative path
// ("A/B/name", "Lost files/Draft/notes.txt"); never empty, so it always names
// a file inside the output folder. A path that does not start at a volume (a
// folder the deep scan rebuilt: "Docs\A\name") keeps all its components.
std::string relative_destination(const std::u16string& item_path, bool folder_lost);
// The same under `root`.
std::string destination(const std::string& root, const std::u16string& item_path, bool folder_lost);

}  // namespace krtool
