// Names of per-user objects (shared memory, locks) turned into one plain
// file name, so no name can reach outside the private folder that holds
// such objects.
#pragma once

#include <string>
#include <string_view>

namespace vq::platform {

// ASCII letters, digits, '_', '-' and '.' (not first) stay; every other byte
// of the UTF-8 text becomes %XX. Empty for an empty name or one longer than
// 240 bytes once encoded (room for a temporary suffix in one file name).
std::string encode_object_name(std::u16string_view name);

// The file for `name` in the private runtime sub-folder `kind`; empty when
// the name cannot be encoded or the folder cannot be had.
std::string object_path(std::string_view kind, std::u16string_view name);

}  // namespace vq::platform
