// Removing what the product put on the machine, and nothing else.
//
// The install folder is emptied by its install manifest
// (install/core/install_manifest.h): the files it lists, then the
// folders it lists once they are empty, then the manifest and the folder
// itself when nothing is left. When a listed file cannot go, the manifest
// is rewritten to list what remains (those files and the listed folders
// that hold them), so a later uninstall can still remove them. A folder without a manifest is not the
// installer's and is left alone; whatever else lies in the folder (the
// user's own files) stays, and so do the folders that hold it. No listed
// path is followed through a symbolic link: a link in a listed place is
// removed as the link it is, and a path whose folders are links is skipped.
//
// Files in use need no renaming here: a running program keeps its file
// until it ends, after the name is gone.
//
// Any thread; nothing throws.
#pragma once

#include <string>

// Deletes what the manifest of `folder` lists. False when the folder holds
// no readable manifest (nothing is deleted) or when a listed file is still
// there afterwards (a listed folder kept for other files does not count).
bool DeleteInstalledFiles(const std::string& folder);

// Deletes the folder with everything in it, links removed as links and
// never followed; refuses "/" and relative paths. True when it is gone (or
// never was).
bool DeleteFolderTree(const std::string& folder);
