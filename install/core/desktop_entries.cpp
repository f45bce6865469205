#include "install/core/desktop_entries.h"

#include "install/core/install_paths.h"
#include "platform/fd/small_file.h"
#include "platform/folders/folders.h"

std::string DesktopEntryText(const DesktopEntry& entry) {
  std::string exec = ExecArgument(entry.program);
  // Appends, not "literal" + a temporary: g++ 12 warns (-Wrestrict) on that.
  for (const std::string& argument : entry.arguments)
    exec.append(" ").append(ExecArgument(argument));
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text.append("Name=").append(EscapeDesktopValue(entry.name)).append("\n");
  text.append("Exec=").append(EscapeDesktopValue(exec)).append("\n");
  text.append("Path=").append(EscapeDesktopValue(entry.working_folder)).append("\n");
  if (!entry.icon.empty())
    text.append("Icon=").append(EscapeDesktopValue(entry.icon)).append("\n");
  text += "Terminal=false\n";
  return text;
}

bool WriteDesktopEntry(const std::string& path, const DesktopEntry& entry) {
  return vq::platform::replace_file(path, DesktopEntryText(entry), 0755).ok();
}

ShortcutPaths GetShortcutPaths(const ShortcutNames& names, const std::string& applications_folder,
                               const std::string& desktop_folder) {
  ShortcutPaths paths;
  paths.start_menu_folder = vq::platform::join_path(applications_folder, "Vaultiq");
  paths.program_entry = vq::platform::join_path(paths.start_menu_folder, names.product + ".desktop");
  paths.remover_entry =
      vq::platform::join_path(paths.start_menu_folder, names.remover + " " + names.product + ".desktop");
  if (vq::platform::is_folder(desktop_folder))
    paths.desktop_entry = vq::platform::join_path(desktop_folder, names.product + ".desktop");
  return paths;
}

void CreateShortcuts(const std::string& install_folder, const ShortcutNames& names,
                     const std::string& applications_folder, const std::string& desktop_folder) {
  const ShortcutPaths paths = GetShortcutPaths(names, applications_folder, desktop_folder);
  const std::string main_program = vq::platform::join_path(install_folder, kMainProgramFile);
  std::string icon = vq::platform::join_path(install_folder, kProductIconFile);
  if (!vq::platform::is_regular_file(icon))
    icon.clear();
  if (!applications_folder.empty() && vq::platform::create_folders(paths.start_menu_folder, 0755)) {
    (void)WriteDesktopEntry(paths.program_entry,
                            {names.product, main_program, {"--from=startmenu"}, install_folder, icon});
    (void)WriteDesktopEntry(paths.remover_entry, {names.remover + " " + names.product,
                                                  vq::platform::join_path(install_folder, kRemoverFile),
                                                  {},
                                                  install_folder,
                                                  icon});
  }
  if (!paths.desktop_entry.empty())
    (void)WriteDesktopEntry(paths.desktop_entry, {names.product, main_program, {"--from=lnk"}, install_folder, icon});
}
