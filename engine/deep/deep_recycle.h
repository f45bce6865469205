// Recycle-bin names in a folder the deep scan rebuilt: each "$R" item whose
// "$I" information file lies in the same folder gets its former name back
// and its former full path as its item path. The collectors run it before
// they report anything, so nothing has to be reported again. Scanning
// thread only; names are swapped under the volume's path lock.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/recover_impl.h"

namespace kr {

// The former full path stored in an information file, or empty.
using recycle_info_reader = std::function<std::u16string(const tagFileInfo& info_file)>;

// The name of the information file of a "$R" item: its second character
// replaced by `marker` ("I" for the information file, "R" back).
std::u16string recycle_partner_name(const std::u16string& name, char16_t marker);

// Renames every "$R" file and folder of `folder` whose information file (a
// file of `folder`) gives a former path, and registers that path for it.
void restore_deep_recycle_names(recover_impl& volume, tagFolderInfo& folder, const recycle_info_reader& read_info);

// Reads an information file's bytes at `offset` of the scan descriptor: its
// size rounded up to a whole sector (one sector more when it already is
// whole), at most 2048 bytes rounded up to a sector; the former path or
// empty.
std::u16string read_deep_recycle_info(recover_impl& volume, uint64_t offset, uint64_t info_size);

}  // namespace kr
