// The version block that the image-version routines hand out: the layout of
// a version resource holding only its fixed information, so callers that
// walk such blocks keep working.
//
//   offset  0  uint16  total length in bytes (kVersionBlockSize)
//           2  uint16  length of the value (52, the fixed information)
//           4  uint16  type (0, binary)
//           6  UTF-16  "VS_VERSION_INFO" and a zero unit (32 bytes)
//          38          2 bytes of padding to a 4-byte boundary
//          40  VS_FIXEDFILEINFO
//
// All fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

struct VS_FIXEDFILEINFO {
  uint32_t dwSignature;         // 0x00 kFixedFileInfoSignature
  uint32_t dwStrucVersion;      // 0x04
  uint32_t dwFileVersionMS;     // 0x08 major << 16 | minor
  uint32_t dwFileVersionLS;     // 0x0C patch << 16 | build
  uint32_t dwProductVersionMS;  // 0x10
  uint32_t dwProductVersionLS;  // 0x14
  uint32_t dwFileFlagsMask;     // 0x18
  uint32_t dwFileFlags;         // 0x1C
  uint32_t dwFileOS;            // 0x20
  uint32_t dwFileType;          // 0x24
  uint32_t dwFileSubtype;       // 0x28
  uint32_t dwFileDateMS;        // 0x2C
  uint32_t dwFileDateLS;        // 0x30
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
inline constexpr size_t kVersionBlockKeyOffset = 6;
inline constexpr size_t kFixedFileInfoOffset = 40;
inline constexpr size_t kVersionBlockSize = kFixedFileInfoOffset + sizeof(VS_FIXEDFILEINFO);
static_assert(kVersionBlockSize == 92);
// Written after the block a caller receives, as the marker its readers expect.
inline constexpr char kVersionBlockMarker[4] = {'F', 'E', '2', 'X'};
