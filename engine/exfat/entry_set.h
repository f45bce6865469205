// Reading exFAT directory entries: the test that a block holds genuine
// entries, the parse of a whole entry set into a record, the entry-by-entry
// parse that completes a set split across two reads of a directory, and the
// parse of a block of a directory that reports files and queues directories.
//
// Runs on the scanning thread. Nothing here reports errors: what cannot be
// read as a set is taken entry by entry or passed over. Cluster numbers are
// checked against the volume's clusters before they become runs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/fat_table.h"
#include "engine/exfat/exfat_raw.h"
#include "engine/exfat/exfat_records.h"
#include "engine/kr_api.h"

namespace kr {

class sector_bitmap;

// What turns a stream extension into runs.
struct entry_set_geometry {
  uint64_t cluster_bytes = 0;
  // One past the highest cluster number (cluster count + 2); a first cluster
  // outside [2, cluster_end) gives no run and contiguous runs end before it.
  uint64_t cluster_end = UINT64_MAX;
  // The volume's FAT for chained sets; none: a chain is its first cluster.
  const fat_table* fat = nullptr;
};

// Whether a block (at least 512 bytes) holds genuine directory entries with
// at least one well-formed set. Sizes must lie below volume_bytes and first
// clusters in [min_cluster, cluster_end). A set cut off by the block's end is
// checked as far as it lies inside the block and proves nothing by itself.
bool validate_entry_set(std::span<const uint8_t> block, uint64_t cluster_end, uint64_t volume_bytes,
                        uint32_t min_cluster);

// Whether a whole set starts here: a file entry with at least two secondaries
// that fit the bytes, the first of them a stream extension.
bool entry_set_fits(std::span<const uint8_t> from_entry);

// Parses the set starting at a file entry, given the bytes from the entry to
// the end of its block, into a fresh record: true when the set fits and its
// whole name was read. On false the record holds at most the file entry's
// values.
bool parse_entry_set(std::span<const uint8_t> from_entry, tagExFatFileInfoEx* record,
                     const entry_set_geometry& geometry);

// Feeds a stream extension or file-name entry to a set read entry by entry;
// true when the entry completed the name (the record is then whole).
bool take_secondary_entry(const uint8_t* entry, tagExFatFileInfoEx* record, const entry_set_geometry& geometry);

// Size, valid length and runs from a stream extension.
void set_stream_fields(const exfat::stream_entry& stream, tagExFatFileInfoEx* record,
                       const entry_set_geometry& geometry);

// Where parse_entry_block puts what it finds.
struct entry_block_target {
  std::shared_ptr<tagExFatFolderInfoEx> folder;
  // The set still being read; kept by the caller from one block of the same
  // directory to the next.
  std::shared_ptr<tagExFatFileInfoEx>* pending = nullptr;
  std::deque<std::shared_ptr<tagExFatFileInfoEx>>* directory_queue = nullptr;
  sector_bitmap* marks = nullptr;  // live files' data is marked here
  controllerimpl* controller = nullptr;
  // False: finished files join the folder unreported (the deep scan reports
  // its folders once they are linked).
  bool report = true;
  uint8_t origin = 0;  // given to every record made
};

// Parses one block of a directory: finished files are added to the folder
// (which reports them unless told not to) and their data marked; finished
// directories go to the back of the queue unreported. Records inherit the
// folder's deleted flag.
void parse_entry_block(std::span<const uint8_t> block, const entry_set_geometry& geometry, entry_block_target& target);

}  // namespace kr
