// Telling compound documents apart: the sector-based container of the older
// office formats hides its application behind one signature, so the stream
// names of its directory decide (Word, Excel, PowerPoint, Outlook message).
//
// Pure functions of one buffer that starts at the container's first byte;
// the probe is the caller's and lives for one call. Every read stays inside
// the buffer: directory entries that do not lie wholly inside it are not
// examined, and the sector size is checked before it is shifted.
#pragma once

#include <cstdint>
#include <optional>

namespace kr {

// The state of one compound-document classification. Callers make it with
// its defaults and read only `kind` afterwards: 46 msg, 65 xls, 67 doc,
// 69 ppt, 47 a compound document of another application, or still 0 (the
// directory is not inside the buffer, or the buffer is not a compound
// document).
struct compound_probe {
  uint8_t first_call = 1;  // cleared once the header has been taken
  int32_t kind = 0;
  uint8_t header[512] = {};
  // Index of the last whole sector present in the buffer after the header.
  int64_t last_sector = 0;
  // Position in the buffer of the directory entry under examination.
  std::optional<uint64_t> entry;
  // What the directory scan reads besides the header.
  const uint8_t* buffer = nullptr;
  uint64_t length = 0;
  uint64_t sector_bytes = 0;
};

// Fills probe->kind from the buffer (at least 512 bytes, else nothing
// happens).
void classify_compound_file(const uint8_t* buffer, uint64_t length, compound_probe* probe);

// The directory scan of classify_compound_file: looks for the stream names
// of the known applications among the entries from probe->entry on.
void scan_compound_directory(compound_probe* probe);

}  // namespace kr
