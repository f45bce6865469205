// Creating folders and files beneath a destination folder without ever
// following a symbolic link, so that names from a damaged medium can never
// make a recovery write outside the folder the user chose, whatever links
// already stand inside it.
//
// Every function works relative to a descriptor of the destination folder.
// A relative path is split at '/'; empty pieces and "." are skipped, and a
// ".." piece or a path that names nothing is refused (EXDEV and EINVAL). No
// piece may be a symbolic link: a link fails with ELOOP, except in the last
// place of an exclusive create, where it fails with EEXIST; either way the
// link's target is never touched.
//
// Resolution uses openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where
// the kernel has it, and otherwise walks the path one piece at a time with
// O_NOFOLLOW. The first call that meets ENOSYS or EINVAL from openat2 turns
// it off for the process. Tests can force either way.
//
// Any thread; nothing throws. Failures return an invalid descriptor with the
// error number in *error (which may be null).
#pragma once

#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"
#include "platform/result/result.h"

namespace vq::platform {

enum class BeneathResolver {
  best,            // openat2 when the kernel has it, else piece by piece
  openat2,         // openat2 (tests; like best, it falls back when the kernel lacks it)
  piece_by_piece,  // O_NOFOLLOW at every piece (tests, and old kernels)
};

// True when the running kernel resolves with openat2 as above.
bool kernel_has_openat2();

// Opens `relative` below the folder `folder_fd` with `flags` (O_CLOEXEC and
// O_NOFOLLOW are added; `mode` counts only with O_CREAT).
[[nodiscard]] UniqueFd open_beneath(int folder_fd, std::string_view relative, int flags, unsigned mode, int* error,
                                    BeneathResolver resolver = BeneathResolver::best);

// The folder `relative` below `folder_fd`, each missing piece created with
// `mode`; an O_PATH descriptor of it. An empty relative path gives the
// folder itself.
[[nodiscard]] UniqueFd make_folders_beneath(int folder_fd, std::string_view relative, unsigned mode, int* error,
                                            BeneathResolver resolver = BeneathResolver::best);

// A new file `relative` below `folder_fd`, opened for writing: its missing
// folders are created with `folder_mode`, the file exclusively with
// `file_mode` (anything already of that name fails with EEXIST).
[[nodiscard]] UniqueFd create_file_beneath(int folder_fd, std::string_view relative, unsigned folder_mode,
                                           unsigned file_mode, int* error,
                                           BeneathResolver resolver = BeneathResolver::best);

// For callers that hold only a full path: creates the file exclusively and
// never through a symbolic link in its last piece. The folders of the path
// are the caller's choice and are opened as named; a caller that made them
// beneath its own destination hands over a path_through_descriptor.
[[nodiscard]] UniqueFd create_new_file(const std::string& path, unsigned mode, int* error);

// Removes the entry `relative` below `folder_fd` without following a link:
// a file (never a folder that stands where a file was listed), or with
// `folder` a folder once it is empty. True when nothing of that name is
// left, or when a folder stays because something else is still in it.
[[nodiscard]] bool remove_beneath(int folder_fd, std::string relative, bool folder);

// Whether anything has the name `relative` below `folder_fd`: a link in its
// last place counts as itself, a path through a link names nothing. A
// final '/' is ignored.
[[nodiscard]] bool exists_beneath(int folder_fd, std::string relative);

// The folder `relative` below `folder_fd`, opened for reading (for its mode
// and times); like open_beneath.
[[nodiscard]] UniqueFd open_folder_beneath(int folder_fd, std::string_view relative, int* error);

// The regular file or anything else `relative` below `folder_fd`, opened
// for reading; like open_beneath.
[[nodiscard]] UniqueFd open_file_beneath(int folder_fd, std::string_view relative, int* error);

// Renames `from` to `to`, both names inside the folder `folder_fd`.
[[nodiscard]] Status rename_in_folder(int folder_fd, const std::string& from, const std::string& to);

// An O_RDONLY descriptor of the folder at `path`, which may not itself be a
// symbolic link unless `follow_link`; an error naming why not.
[[nodiscard]] Result<UniqueFd> open_folder(const std::string& path, bool follow_link = false);

// A file made as create_new_file makes it, with the folder it lies in held
// open: it can be taken back by its name in that very folder, whatever
// becomes of the path meanwhile.
struct NewFile {
  UniqueFd file;
  UniqueFd folder;
  std::string name;
  // Closes the file (when still open) and removes it. 0 or the error number.
  [[nodiscard]] int discard();
  // Gives the file the name `new_name` in its folder without replacing
  // anything there (EEXIST when the name is taken). 0 or the error number.
  [[nodiscard]] int rename_to(const std::string& new_name);
};
[[nodiscard]] NewFile create_new_file_in_folder(const std::string& path, unsigned mode, int* error);

// The folder at `path`, following a link, held only to resolve names below
// it (an O_PATH descriptor): it needs search permission, not read.
[[nodiscard]] Result<UniqueFd> open_folder_to_resolve(const std::string& path);

// "/proc/self/fd/N/name": a path that reaches `name` inside the folder held
// by `folder_fd`, for code that accepts only paths. Nothing can redirect it
// while the descriptor stays open, even if the folder is renamed or a link
// replaces one of the folders above it.
std::string path_through_descriptor(int folder_fd, std::string_view name);

}  // namespace vq::platform
