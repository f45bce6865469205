// Small files (manifests, desktop entries, stored records) read and written
// whole. Reading takes only a regular file of at most a given size, never
// through a symbolic link in its last place and never waiting on a FIFO.
// Writing makes a new file beside the old one and renames it over it, so
// readers see the old text or the new, never a part. Any thread; nothing
// throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result/result.h"

namespace vq::platform {

// The whole file; an error of kind not_found when nothing is there, invalid
// when it is no regular file or longer than `max_bytes`, io when it cannot
// be read.
[[nodiscard]] Result<std::string> read_small_file(const std::string& path, uint64_t max_bytes);

// An error when it cannot be written; nothing is left beside the file then.
[[nodiscard]] Status replace_file(const std::string& path, std::string_view text, unsigned mode);

// Copies the file `from` to `to` (of any size) the same way: into
// "<to>.part", created exclusively and never through a link, then renamed
// over `to`; nothing is left of the part when it fails.
[[nodiscard]] Status copy_file_whole(const std::string& from, const std::string& to, unsigned mode);

}  // namespace vq::platform
