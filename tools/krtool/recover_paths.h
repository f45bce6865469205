// Where krtool puts a recovered item: its engine path ("C:\A\B\name") below
// the output folder, the first component (the volume) left out and every
// other component made harmless, so nothing from the medium can place a file
// outside the folder.
#pragma once

#include <string>

namespace krtool {

// One component as a Linux file name: "/" and NUL become "_", and an empty
// name, "." or ".." gets a "_" in front.
std::string safe_component(const std::u16string& piece);

// The destination of an item under `root`.
std::string destination(const std::string& root, const std::u16string& item_path);

// Creates the folder and its missing parents.
bool make_dirs(const std::string& path);

}  // namespace krtool
