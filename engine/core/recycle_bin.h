// The recycle bin: after a quick scan has built the folder tree, each "$R"
// item of "$RECYCLE.BIN" is paired with its "$I" information file, gets its
// former name back, and its former full path is remembered for path queries.
// Unless the scan is a scan of the recycle bin itself, a copy of the item is
// also shown at its former place, rebuilding the former folder chain under the
// root. Runs on the scanning thread; renames take the volume's path lock
// because path queries from other threads may already run.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/recover_impl.h"

namespace kr {

// The recycle bin's folder in the root of every volume.
inline constexpr std::u16string_view kRecycleBinFolder = u"$RECYCLE.BIN";

// Whether a scan path's components below the drive name the recycle bin
// itself (exactly one component, the folder's name in any case).
bool names_recycle_bin(const std::deque<std::u16string>& components_below_root);

// Cuts a path at every "\" and "/": the pieces in order, including empty ones
// between two separators or before a leading separator; a trailing empty
// piece is left out. Nothing for an empty path.
void split_path(std::u16string_view path, std::deque<std::u16string>* out);

void restore_recycle_bin(recover_impl* volume, bool recycle_scan, const std::shared_ptr<tagFolderInfo>& root);

// Reads the whole data of an information file; null when it cannot be read.
using recycle_data_reader = std::function<std::unique_ptr<write_buffer_info>(tagFileInfo& info)>;

// Pairs the "$R" items of one per-user folder of the recycle bin with their
// information files, read through `read`, renaming them in place only (no
// copies at the former paths), as the deep scan's collectors do.
void restore_recycle_folder(recover_impl* volume, const std::shared_ptr<tagFolderInfo>& recycle,
                            const recycle_data_reader& read);

// The former full path stored in a "$I" information file, or empty when the
// file is not acceptable: too short, a size field not below the volume's
// size, or no "X:" path where the layout puts it. Layout 2 keeps the length at
// 24 and the path at 28; layout 1 the path at 24.
std::u16string parse_recycle_info(const uint8_t* bytes, uint64_t length, uint64_t volume_bytes,
                                  bool newer_layout_first);

}  // namespace kr
