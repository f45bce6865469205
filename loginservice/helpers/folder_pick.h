// Asking the user for a folder (the page download's target folder).
//
// PickFolder shows the desktop's folder chooser (platform/desktop: the
// portal's FileChooser, else zenity) over its owner, which takes no input
// until the user answers while its thread's messages keep flowing. Tests put
// their own picker in the desktop's place. The chooser's title comes from the
// skin's language table, in the language of the asking application.
//
// Main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop/folder_picker.h"
#include "platform/window/win_types.h"

// Special folders a chooser may start in.
inline constexpr int CSIDL_PERSONAL = 0x0005;  // the documents folder
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;

// Puts `picker` in place of the process's picker (null: the desktop's again)
// and returns the one it replaces (null: the desktop's).
std::unique_ptr<vq::platform::FolderPicker> SetFolderPicker(std::unique_ptr<vq::platform::FolderPicker> picker);

// The suffix of an application language's texts in the language table:
// none for "en", "_RU_RU" for "ru", "_ZN_CN" for "zh-cn" and so on; codes
// match without regard to case, and unknown ones give none.
std::u16string LanguageTextSuffix(std::u16string_view language_code);
// "STRID_SELECT_FOLDER" in that language, else in English, else
// "Select folder".
std::u16string PickFolderTitle(std::u16string_view language_code);

// The chosen folder, empty when cancelled or when no chooser could be shown
// (logged). The chooser starts in the special folder `csidl` (the documents
// or desktop folder; any other id leaves the start to the chooser) and is
// modal over `owner` (none: no window is disabled).
std::u16string PickFolder(vq::win::Hwnd owner, int csidl, std::u16string_view language_code);
