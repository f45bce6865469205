// The product's desktop entries (freedesktop.org Desktop Entry files), in
// place of shell links: in the user's applications folder
// (<XDG data>/applications), sub-folder "Vaultiq", one entry for the main
// program (started with --from=startmenu) and one for the uninstaller; on
// the desktop, when the user has a desktop folder, one for the main program
// (--from=lnk). Entries are named by the language texts "STRID_MERROW_NAME"
// and "STRID_MERROW_REMOVER_ONLY" ("Vaultiq.desktop", "Uninstall
// Vaultiq.desktop" in English), run their program in its own folder and are
// made executable (desktops trust only executable launchers). They show the
// product's icon when the install folder holds it. Each file is written
// beside its place and renamed into it.
//
// Any thread; nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/desktop_entry_text.h"

struct DesktopEntry {
  std::string name;  // shown to the user
  std::string program;
  std::vector<std::string> arguments;
  std::string working_folder;
  std::string icon;  // an absolute path; empty: no Icon line
};

using vq::platform::EscapeDesktopValue;
using vq::platform::ExecArgument;
// The file's text.
std::string DesktopEntryText(const DesktopEntry& entry);
bool WriteDesktopEntry(const std::string& path, const DesktopEntry& entry);

struct ShortcutNames {
  std::string product;  // "STRID_MERROW_NAME"
  std::string remover;  // "STRID_MERROW_REMOVER_ONLY"
};

struct ShortcutPaths {
  std::string start_menu_folder;  // <applications>/Vaultiq
  std::string program_entry;
  std::string remover_entry;
  std::string desktop_entry;  // empty without a desktop folder
};

// Where the entries go, by the names and folders given.
ShortcutPaths GetShortcutPaths(const ShortcutNames& names, const std::string& applications_folder,
                               const std::string& desktop_folder);

// Writes the entries for the product installed in `install_folder`; results
// of single entries are not reported.
void CreateShortcuts(const std::string& install_folder, const ShortcutNames& names,
                     const std::string& applications_folder, const std::string& desktop_folder);
