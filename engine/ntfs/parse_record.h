// Turning one FILE record into result records. A record is read on its own:
// what needs several records (extension records, hard links, parents that
// come later) goes to the aggregators and the folder-tree collector. Without
// a collector the call only fills its two outputs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/ntfs/ntfs_records.h"
#include "engine/ntfs/ntfs_stream.h"

namespace kr {
class sector_bitmap;
}

namespace kr::ntfs {

class file_node_info;

struct parse_context {
  file_node_info* collector = nullptr;
  sector_bitmap* bitmap = nullptr;  // clusters accounted for; whole-volume scans only
  uint8_t origin = 0;               // 0 quick scan
  volume_io io;                     // to read non-resident attribute lists
};

// Parses a record in place (the update sequence is repaired in the buffer).
// Returns 0 when the buffer is not a FILE record, else the record's own
// number. The outputs hold the simple file or folder parsed from it, or
// nothing when it went to an aggregator.
uint64_t parse_file_record(std::span<uint8_t> record, std::shared_ptr<tagNtfsFileInfoEx>* file_out,
                           std::shared_ptr<tagNtfsFolderInfoEx>* folder_out, const parse_context& context);

// Whether a file's data clusters count as accounted for: not for system
// files (apart from the MFT and its mirror) or files below system folders,
// so the deep scan still looks at those clusters.
bool should_mark_data(const file_node_info* collector, const tagNtfsFileInfoEx& file);

}  // namespace kr::ntfs
