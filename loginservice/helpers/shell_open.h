// Opening web addresses and files with the desktop's own handlers, and
// showing a file in the file manager.
//
// The desktop's opener is a program given the target as its one argument -
// never a command line, never a shell. It is the setting "desktopOpener"
// (an absolute path) under the current user's
// "Software\Corvix\Vaultiq\AccountApi", else "/usr/bin/xdg-open". It never
// runs as root: an elevated service starts it as the desktop session's user
// (CreateProcessWithShellToken), and refuses when that user is unknown or is
// root itself, since a browser started as root would serve every page with
// root's rights.
//
// Main thread (any thread works; nothing is kept). Every refusal is logged.
#pragma once

#include <string>
#include <string_view>

#include "makerbase/elevation.h"
#include "platform/settings/settings_store.h"

inline constexpr char16_t kDesktopOpenerSetting[] = u"desktopOpener";
inline constexpr char16_t kDefaultDesktopOpener[] = u"/usr/bin/xdg-open";

std::u16string DesktopOpenerPath(const vq::platform::SettingsStore& user);

// Starts the opener on `target` in `folder` (empty: this process's) as
// `facts` say; true when it started.
bool StartDesktopOpener(std::u16string_view target, std::u16string_view folder, const ShellStartFacts& facts);

// "open" (or no verb) of a file or address through the opener; false for
// any other verb, for parameters (the opener takes none), for no file, or
// when the opener did not start. The show command has no counterpart.
bool ShellExecuteViaExplorer(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters,
                             std::u16string_view folder, int show_command);
// False for an empty text; otherwise ShellExecuteViaExplorer("open", ...).
bool ShellOpenUrl(std::u16string_view url_or_file);

// Shows `path` selected in its folder: the file manager on the session bus
// (platform/shell), else the opener on the folder. Nothing when the path
// does not exist. A leading "\\?\" is dropped.
void OpenFolderSelectFile(std::u16string_view path);
