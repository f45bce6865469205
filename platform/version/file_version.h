// Reads the product version that vq_stamp_version put into a binary (see
// version_note.h), in place of a file's version resource. The file is read
// with bounds on every header, count and size it claims, so any file, ELF or
// not, damaged or hostile, is safe to ask. Any thread; no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vq::platform {

enum class FileVersionStatus {
  Ok,
  NoFile,     // the file cannot be opened
  NoVersion,  // a readable ELF64 file without a version note
  Damaged,    // not an ELF64 file, or a header, section or note runs past
              // the file, or our note has the wrong size
};

using FileVersion = std::array<uint32_t, 4>;

[[nodiscard]] FileVersionStatus read_file_version(const std::string& path, FileVersion* out);

// The version of the running executable (/proc/self/exe).
[[nodiscard]] FileVersionStatus read_own_file_version(FileVersion* out);

}  // namespace vq::platform
