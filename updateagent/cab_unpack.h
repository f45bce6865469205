// Unpacking a downloaded cabinet below a destination folder (libmspack), in
// two passes: one that only reads the cabinet's directory to count its
// files, one that writes them. Progress is the share of files started
// (0 first, then one report per new whole percentage); another thread can
// cancel through the cancel table (unpack_cancel_registry.h).
//
// Files are created below the destination without ever following a link
// (platform/folders/beneath.h): a name in the cabinet is split at '\' and
// '/', and an absolute name or one with a ".." piece is refused. Each
// file keeps the cabinet's time stamp (local time) and loses its write
// permission when the cabinet marks it read-only (0644 otherwise, 0755 for
// files marked executable).
//
// The result is true only when every file was written and nothing cancelled
// the work: a file that cannot be named, created or written fails the
// unpack (the other files are still written). A cancellation closes and
// removes the file being written; files written before stay. Cabinets that
// belong to a set (continued in or from another cabinet) are refused.
//
// Runs on the caller's thread (the task's worker thread); the progress
// callable is called there. Nothing is logged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// (cancel id, task id, percent)
using UnpackProgressCallable = std::function<void(int, unsigned int, int)>;

// Writes every file of `cabinet` below `destination` (created when
// missing). `cancel_id` receives the unpack's cancel id before the work
// starts.
bool UnpackCab(const std::u16string& cabinet, const std::u16string& destination, int* cancel_id, unsigned int task_id,
               const UnpackProgressCallable& progress);

// The number of files, or -1 when the cabinet cannot be read.
int CountCabFiles(const std::u16string& cabinet);

// The relative path below the destination of a name in a cabinet; nothing
// when the name is empty, absolute or climbs with "..".
std::optional<std::string> CabMemberPath(std::string_view name);

// Creates the folder and its missing parents; true when it exists
// afterwards (an empty path is true).
bool EnsureDirectory(const std::u16string& path);
