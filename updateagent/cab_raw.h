// On-disk layout of a cabinet's header and of the reserved header bytes that
// carry a signed cabinet's signature. Layout structs and constants only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/endian/little_endian.h"

namespace cab_raw {

using vq::platform::Le16;
using vq::platform::Le32;

inline constexpr uint8_t kSignature[4] = {'M', 'S', 'C', 'F'};

// flags
inline constexpr uint16_t kFlagPrevCabinet = 0x0001;
inline constexpr uint16_t kFlagNextCabinet = 0x0002;
inline constexpr uint16_t kFlagReservePresent = 0x0004;

struct Header {
  uint8_t signature[4];   // 0x00 "MSCF"
  Le32 reserved1;         // 0x04
  Le32 cabinet_size;      // 0x08
  Le32 reserved2;         // 0x0C
  Le32 files_offset;      // 0x10 the first file entry
  Le32 reserved3;         // 0x14
  uint8_t version_minor;  // 0x18
  uint8_t version_major;  // 0x19
  Le16 folder_count;      // 0x1A
  Le16 file_count;        // 0x1C
  Le16 flags;             // 0x1E
  Le16 set_id;            // 0x20
  Le16 cabinet_index;     // 0x22
};
static_assert(sizeof(Header) == 0x24);

// Present when kFlagReservePresent is set.
struct ReserveSizes {
  Le16 header_reserve;     // 0x24 bytes reserved in the header
  uint8_t folder_reserve;  // 0x26 bytes reserved per folder entry
  uint8_t data_reserve;    // 0x27 bytes reserved per data block
};
static_assert(sizeof(ReserveSizes) == 4);

// The header reserve of a signed cabinet: where the PKCS #7 signature (a
// DER blob padded with zeros to 8 bytes) lies at the end of the file.
struct SignatureReserve {
  Le32 marker;            // 0x28 kSignatureMarker
  Le32 signature_offset;  // 0x2C
  Le32 signature_size;    // 0x30
  uint8_t unused[8];      // 0x34
};
static_assert(sizeof(SignatureReserve) == 20);

inline constexpr size_t kReserveSizesOffset = 0x24;
inline constexpr size_t kSignatureReserveOffset = 0x28;
inline constexpr uint32_t kSignatureMarker = 0x00100000;
inline constexpr size_t kSignedHeaderEnd = 0x3C;
// A folder entry without reserved bytes.
inline constexpr size_t kFolderEntrySize = 8;

// What the signature's digest covers: the signature field, the header from
// the cabinet size to the set id, the last four reserve bytes, and
// everything from there to the signature (names, folders, files, data).
inline constexpr size_t kDigestHeadEnd = 0x04;
inline constexpr size_t kDigestMiddleBegin = 0x08;
inline constexpr size_t kDigestMiddleEnd = 0x22;
inline constexpr size_t kDigestTailBegin = 0x38;

}  // namespace cab_raw
