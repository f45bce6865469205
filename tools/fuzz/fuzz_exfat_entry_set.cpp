// A block of exFAT directory entries from the medium: the plausibility test,
// the parse of every set in it, and the block parse that a directory walk
// does, with the block split in two the way two reads of a directory split
// it. The first bytes choose the FAT the chained sets follow.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/fat_table.h"
#include "engine/core/le.h"
#include "engine/exfat/entry_set.h"

namespace {

constexpr size_t kFatBytes = 256;  // clusters 2..63
constexpr uint64_t kClusterEnd = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kFatBytes + 2)
    return 0;
  kr::fat_table fat(kr::kExfatEntries, kClusterEnd - 2, kFatBytes);
  for (uint64_t n = 0; n < kFatBytes / 4; ++n)
    fat.set_entry(n, kr::load_le32(data + n * 4));
  const size_t split = data[kFatBytes] * 32u;
  std::span<const uint8_t> block(data + kFatBytes + 1, size - kFatBytes - 1);

  static_cast<void>(kr::validate_entry_set(block, kClusterEnd, uint64_t{1} << 30, 2));
  kr::entry_set_geometry geometry{4096, kClusterEnd, &fat};
  for (size_t at = 0; at + kr::exfat::kEntryBytes <= block.size(); at += kr::exfat::kEntryBytes) {
    kr::tagExFatFileInfoEx record;
    static_cast<void>(kr::parse_entry_set(block.subspan(at), &record, geometry));
  }
  for (bool deleted : {false, true}) {
    auto folder = std::make_shared<kr::tagExFatFolderInfoEx>();
    folder->deleted = deleted;
    std::shared_ptr<kr::tagExFatFileInfoEx> pending;
    std::deque<std::shared_ptr<kr::tagExFatFileInfoEx>> queue;
    kr::entry_block_target target{folder, &pending, &queue};
    size_t first = std::min(split, block.size());
    kr::parse_entry_block(block.first(first), geometry, target);
    kr::parse_entry_block(block.subspan(first), geometry, target);
  }
  return 0;
}
