// The user's and the program's folders on Linux, in place of the shell's
// special folders and the temporary-path call.
//
//   per-user data     $XDG_DATA_HOME, else ~/.local/share     (roaming app data)
//   per-user cache    $XDG_CACHE_HOME/Vaultiq, else ~/.cache/Vaultiq
//   temporary folder  <per-user cache>/tmp                     (the user's %TEMP%)
//   Desktop/Documents the XDG user directories (user-dirs.dirs)
//   program folder    the folder of /proc/self/exe
//
// The temporary and cache folders are private to the user: created with mode
// 0700, and refused when they turn out to be a symbolic link, not a folder or
// owned by someone else. No fixed name in a shared /tmp is ever used.
//
// Every function reads the environment afresh (nothing is cached here; callers
// cache what they want), may be called from any thread and returns a UTF-8
// path without a trailing slash, or an empty text when the folder cannot be
// determined or made safe. Nothing throws.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/result/result.h"

namespace vq::platform {

// $HOME, else the password database's home folder.
std::string home_folder();

// The base folders of the XDG Base Directory rules (a relative value of the
// variable is ignored, as those rules say).
std::string xdg_config_home();
std::string xdg_data_home();
std::string xdg_cache_home();

// <XDG cache>/Vaultiq, created private.
std::string private_cache_folder();
// <private cache>/tmp, created private.
std::string private_temp_folder();

// XDG_DESKTOP_DIR and XDG_DOCUMENTS_DIR of user-dirs.dirs; like xdg-user-dir,
// a missing Desktop entry means ~/Desktop and any other missing entry ~.
std::string desktop_folder();
std::string documents_folder();
// The value of one entry ("DESKTOP", "DOCUMENTS") of a user-dirs.dirs text;
// empty when absent. "$HOME" at the start is replaced by `home`.
std::string parse_user_dirs(std::string_view text, std::string_view entry, std::string_view home);

// The running executable's path, and its folder; empty when it cannot be read.
std::string program_path();
std::string program_folder();

// The process's current folder; empty when it cannot be had (removed, or a
// path longer than 4096 bytes).
std::string current_folder();

// Creates the folder and any missing parents (like mkdir -p); true when it
// exists as a folder afterwards. New folders get `mode`.
[[nodiscard]] bool create_folders(const std::string& path, unsigned mode = 0755);

// Creates the folder as above with mode 0700 and checks that it is a real
// folder owned by this user; tightens its mode to 0700 when it is looser.
[[nodiscard]] bool ensure_private_folder(const std::string& path);

// A new folder of mode 0700 named `before` and six random characters
// ("<temp>/office-XXXXXX"), made exclusively; its path.
[[nodiscard]] Result<std::string> create_unique_folder(std::string_view before);

// True when `path` names a regular file, a folder, or anything at all
// (following symbolic links).
bool is_regular_file(const std::string& path);
bool is_folder(const std::string& path);
bool path_exists(const std::string& path);

// True when a new file of that name could be created right now: it is
// created exclusively (never through a symbolic link) with mode 0600 and
// removed again at once. False when anything of that name exists, the name
// is invalid or too long, or the folder is missing or not writable.
[[nodiscard]] bool can_create_file(const std::string& path);

// Moves `from` to `to` unless an entry named `to` exists (RENAME_NOREPLACE;
// on a file system without it, a look first).
[[nodiscard]] bool rename_without_replacing(const std::string& from, const std::string& to);

// Moves a damaged file out of the way without replacing anything: renames
// `path` to the first free name of path+suffix, path+suffix+".2", ... and
// returns that name (empty when it could not be moved). Each companion file
// (path+companion, such as a journal) that exists goes along to the new
// name+companion; one that cannot go is removed, so that it can never be
// taken for a companion of a new file at `path`.
std::string move_aside(const std::string& path, std::string_view suffix,
                       std::initializer_list<std::string_view> companions = {});

// Joins two path pieces with exactly one '/'.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace vq::platform
