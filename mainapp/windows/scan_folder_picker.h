// The choice of a folder for a folder scan, made in the desktop's own folder
// chooser (platform/desktop: the portal, else zenity) while the main window
// is disabled and keeps painting. Tests put their own chooser in its place.
// UI thread.
#pragma once

#include <functional>
#include <string>

#include "platform/desktop/folder_picker.h"
#include "platform/window/win_types.h"

using ScanFolderChooser =
    std::function<vq::platform::FolderPickResult(vq::win::Hwnd owner, const vq::platform::FolderPickRequest& request)>;

// The chosen folder with a trailing "/", or empty when the user cancelled
// or no chooser could be shown (logged).
std::u16string ShowSelectScanFolder(vq::win::Hwnd owner);

// Whether a chosen folder stands for the recycle bin: the language text of
// the recycle bin (what a chooser with a recycle-bin entry returns) or the
// user's trash folder, each with or without its trailing "/".
bool IsRecycleBinChoice(const std::u16string& folder);

// An empty chooser restores the desktop's.
void SetScanFolderChooserForTesting(ScanFolderChooser chooser);
