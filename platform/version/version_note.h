// The layout of the version note that every binary of the product carries in
// its section ".note.vaultiq.version": a standard ELF note (name size, data
// size, type, then the name and the data, each padded to 4 bytes) named
// "Vaultiq" of type 1 whose 16-byte data holds the four version numbers as
// little-endian 32-bit words, most significant first (like a Windows fixed
// file version: major, minor, patch, build).
#pragma once

#include <cstdint>

namespace vq::platform {

inline constexpr char kVersionNoteName[] = "Vaultiq";  // 8 bytes with its NUL
inline constexpr uint32_t kVersionNoteType = 1;

struct VersionNote {
  uint32_t name_size;
  uint32_t data_size;
  uint32_t type;
  char name[8];
  uint32_t numbers[4];
};
static_assert(sizeof(VersionNote) == 36);

}  // namespace vq::platform
