// Asking the user for a folder (the page download's target folder).
//
// The desktop's folder chooser is behind FolderChooser so that tests put
// their own in its place. The service installs the desktop's chooser at
// start-up; while none is installed, PickFolder answers as if the user had
// cancelled, with a log line. The chooser's title comes from the skin's
// language table, in the language of the asking application.
//
// Main thread: the chooser may run a modal loop of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/window/win_types.h"

// Special folders a chooser may start in.
inline constexpr int CSIDL_PERSONAL = 0x0005;  // the documents folder
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;

struct FolderChoice {
  std::u16string title;
  std::u16string start_folder;  // empty: the chooser's own choice
  vq::win::Hwnd owner;
};

class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // The chosen folder; empty when the user cancelled or nothing was shown.
  virtual std::u16string Choose(const FolderChoice& choice) = 0;
};

// Puts `chooser` in place of the process's chooser and returns the old one.
std::unique_ptr<FolderChooser> SetFolderChooser(std::unique_ptr<FolderChooser> chooser);

// The suffix of an application language's texts in the language table:
// none for "en", "_RU_RU" for "ru", "_ZN_CN" for "zh-cn" and so on; codes
// match without regard to case, and unknown ones give none.
std::u16string LanguageTextSuffix(std::u16string_view language_code);
// "STRID_SELECT_FOLDER" in that language, else in English, else
// "Select folder".
std::u16string PickFolderTitle(std::u16string_view language_code);

// The chosen folder, empty when cancelled. The chooser starts in the
// special folder `csidl` (the documents or desktop folder; any other id
// leaves the start to the chooser) and is owned by `owner`.
std::u16string PickFolder(vq::win::Hwnd owner, int csidl, std::u16string_view language_code);
