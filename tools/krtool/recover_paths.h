// Where krtool puts a recovered item: its engine path ("C:\A\B\name") below
// the output folder, the volume ("C:", a first component ending in ":") left
// out and every other component made harmless, so nothing from the medium can place a file
// outside the folder. The folders are made beneath the output folder without
// following links (platform/folders/beneath.h), so links already standing in
// it cannot either.
#pragma once

#include <string>

namespace krtool {

// One component as a Linux file name: "/" and NUL become "_", and an empty
// name, "." or ".." gets a "_" in front.
std::string safe_component(const std::u16string& piece);

// The destination of an item below the output folder, as a relative path
// ("A/B/name"). A path that does not start at a volume (a folder the deep
// scan rebuilt: "Docs\A\name", "Dir1018\name") keeps all its components.
std::string relative_destination(const std::u16string& item_path);
// The same under `root`.
std::string destination(const std::string& root, const std::u16string& item_path);

}  // namespace krtool
