#include "engine/ntfs/lznt1.h"

#include <algorithm>
#include <cstring>

namespace kr::ntfs {

namespace {

constexpr size_t kChunkBytes = 4096;
constexpr uint16_t kChunkCompressed = 0x8000;
constexpr uint16_t kChunkSizeMask = 0x0FFF;

// Decompresses one compressed chunk body into `out` (at most 4096 bytes);
// returns the bytes produced, or -1 when a back-reference is out of range.
int64_t decompress_chunk(std::span<const uint8_t> in, std::span<uint8_t> out) {
  size_t src = 0;
  size_t dst = 0;
  while (src < in.size() && dst < out.size()) {
    uint8_t tags = in[src++];
    for (int bit = 0; bit < 8 && src < in.size() && dst < out.size(); ++bit, tags >>= 1) {
      if (!(tags & 1)) {
        out[dst++] = in[src++];
        continue;
      }
      if (src + 2 > in.size())
        return -1;
      uint16_t token = static_cast<uint16_t>(in[src] | (in[src + 1] << 8));
      src += 2;
      // The split between offset and length bits moves with the position:
      // the further into the chunk, the longer the reachable offsets.
      unsigned offset_bits = 4;
      for (size_t i = dst - 1; dst > 0 && i >= 0x10; i >>= 1)
        ++offset_bits;
      if (dst == 0)
        return -1;
      size_t length_bits = 16 - offset_bits;
      size_t offset = (token >> length_bits) + 1;
      size_t length = (token & ((1u << length_bits) - 1)) + 3;
      if (offset > dst)
        return -1;
      length = std::min(length, out.size() - dst);
      // Overlapping copies repeat the pattern: byte by byte on purpose.
      for (size_t k = 0; k < length; ++k, ++dst)
        out[dst] = out[dst - offset];
    }
  }
  return static_cast<int64_t>(dst);
}

}  // namespace

bool lznt1_decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  std::memset(out.data(), 0, out.size());
  size_t src = 0;
  size_t dst = 0;
  while (dst < out.size() && src + 2 <= in.size()) {
    uint16_t header = static_cast<uint16_t>(in[src] | (in[src + 1] << 8));
    if (header == 0)
      break;  // end of the unit's chunks; the rest stays zero
    size_t body = (header & kChunkSizeMask) + 1u;
    if (src + 2 + body > in.size())
      return false;
    std::span<const uint8_t> chunk = in.subspan(src + 2, body);
    std::span<uint8_t> target = out.subspan(dst, std::min(kChunkBytes, out.size() - dst));
    if (header & kChunkCompressed) {
      if (decompress_chunk(chunk, target) < 0)
        return false;
    } else {
      std::memcpy(target.data(), chunk.data(), std::min(chunk.size(), target.size()));
    }
    src += 2 + body;
    dst += target.size();
  }
  return true;
}

}  // namespace kr::ntfs
