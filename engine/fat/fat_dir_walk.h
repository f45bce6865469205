// The quick scan's walk of a FAT16/FAT32 directory tree: turns directory
// entries (deleted ones included) into records, reports each as it is found
// and reads every subfolder right after reporting it, so the host sees the
// tree depth first. Also the search of a folder path and the pass over the
// root's "$RECYCLE.BIN".
//
// The descent keeps an explicit stack of small per-folder cursors (no data
// buffers), stops at a depth limit and never enters a folder whose cluster is
// one of its ancestors'; with the bounded chains of fat_table.h a damaged
// tree can neither loop nor exhaust memory. Unreadable or implausible parts
// are skipped silently; a stop request ends the walk at its next poll.
// Scanning thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/fat/fat_dir_reader.h"
#include "engine/fat/fat_records.h"

namespace kr {

// Reads `folder` from `cursor` and everything below it. With `mark` the
// directory sectors and live file data found are marked in the bitmap.
void walk_fat_folder(const fat_walk_context& context, fat_dir_reader& reader,
                     const std::shared_ptr<tagFatFolderInfoEx>& folder, fat_dir_cursor cursor, bool mark);

// Looks up the folder path `components` below `root` (directory entries
// compared ignoring case, deleted ones too, the first match winning). Every
// folder matched becomes an unreported child record of the one before; the
// last goes to *target. Returns its first cluster, 0 when not found.
uint32_t find_fat_path(const fat_walk_context& context, fat_dir_reader& reader,
                       const std::shared_ptr<tagFatFolderInfoEx>& root, std::deque<std::u16string>* components,
                       std::shared_ptr<tagFatFolderInfoEx>* target);

// The root's "$RECYCLE.BIN", when there is one: reported, then read.
void scan_fat_recycle_bin(const fat_walk_context& context, fat_dir_reader& reader,
                          const std::shared_ptr<tagFatFolderInfoEx>& root);

// The root directory: the fixed region of FAT16, the root chain of FAT32.
fat_dir_cursor fat_root_cursor(const fat_walk_context& context, const fat_dir_reader& reader);

// An 8.3 entry worth a record: a sane attribute byte (a volume label only
// alone), used, a name without forbidden or control bytes (blanks allowed),
// and, when asked, known case flags.
bool is_fat_entry_candidate(const fat_dir_entry& e, bool check_case_flags);

// Whether the folder's first cluster (not 0) is also one of its ancestors'.
bool has_ancestor_cluster(const tagFatFolderInfoEx& folder);

}  // namespace kr
