// LZNT1 chunks from a compressed attribute, decompressed into a unit whose
// size the first two bytes give (1 to 65536 bytes; 16 clusters of 4 KiB is
// the largest unit NTFS writes). The unit is a block of exactly its length,
// so any write past its end is caught.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/ntfs/lznt1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const size_t unit = (size_t{data[0]} | size_t{data[1]} << 8) + 1;
  std::unique_ptr<uint8_t[]> out(new uint8_t[unit]);
  static_cast<void>(kr::ntfs::lznt1_decompress({data + 2, size - 2}, {out.get(), unit}));
  return 0;
}
