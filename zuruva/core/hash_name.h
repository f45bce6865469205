// The key of the font, colour, theme and image tables: the 32-bit FNV-1a
// hash of a name's UTF-16LE bytes. Names are identified by the hash alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace zuruva {

inline constexpr uint32_t kHashOfEmptyName = 0x811C9DC5;

constexpr uint32_t HashName(std::u16string_view name) {
  uint32_t hash = kHashOfEmptyName;
  for (char16_t c : name) {
    for (uint32_t byte : {static_cast<uint32_t>(c) & 0xFF, static_cast<uint32_t>(c) >> 8}) {
      hash ^= byte;
      hash *= 16777619u;
    }
  }
  return hash;
}

}  // namespace zuruva
