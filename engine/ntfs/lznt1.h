// LZNT1, the compression of NTFS compressed attributes. A compression unit
// (16 clusters as a rule) that takes fewer clusters on disk than it holds is
// stored as a series of chunks, each holding up to 4096 bytes of the unit.
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <span>

namespace kr::ntfs {

// Decompresses the chunks in `in` into `out` (the whole unit). Bytes of the
// unit that no chunk produces are zero, as are the rest of a chunk that
// decompressed to less than 4096 bytes. False when a chunk is malformed (a
// back-reference before the chunk's start, a chunk header past the input).
bool lznt1_decompress(std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace kr::ntfs
