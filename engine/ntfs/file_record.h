// Reading one FILE record (or index block) as bytes: the update-sequence
// repair, the walk over its attributes with bounded views of each, and the
// decoding of run lists. Everything here is pure: no device, no state. Every
// offset read from the record is checked against the attribute and the
// record; a bad attribute ends the walk of that record, never more.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/records.h"
#include "engine/ntfs/ntfs_layout.h"

namespace kr::ntfs {

struct fixup_result {
  // Update-sequence offset + 2 when the buffer was repaired, else 0: where a
  // raw-sector reader finds the bytes that belong at the end of each stride.
  int u = 0;
  // A stride whose check bytes did not match the sequence number: that part
  // of the block was written at another time than the rest.
  bool torn = false;
  // Leading bytes that can be trusted: everything before the first torn
  // stride (the whole block when nothing is torn).
  uint32_t intact = 0;
};

// Puts the saved bytes back at the end of every 512-byte stride the array
// covers, after checking each against the sequence number. Works for FILE
// records and index blocks alike (the array is described at 0x04 / 0x06).
fixup_result apply_fixups(std::span<uint8_t> block);

// One attribute of a record, bounded to its own bytes.
class attribute_view {
 public:
  attribute_view() = default;
  attribute_view(std::span<const uint8_t> bytes, uint32_t offset) : bytes_(bytes), offset_(offset) {}

  uint32_t offset() const { return offset_; }  // within the record
  std::span<const uint8_t> bytes() const { return bytes_; }
  uint32_t type() const;
  bool non_resident() const;
  uint16_t flags() const;
  uint16_t attribute_id() const;
  // The attribute's name (empty when unnamed or out of bounds).
  std::u16string name() const;
  bool unnamed() const;
  bool named(std::u16string_view name) const;  // ignoring case

  // Resident value; empty when the attribute is non-resident or the value
  // does not lie inside the attribute.
  std::span<const uint8_t> value() const;
  bool value_valid() const;
  uint32_t value_offset() const;  // within the attribute

  // Non-resident header; null when resident or too short.
  const nonresident_attribute* nonresident() const;
  // The run list (empty when it does not lie inside the attribute).
  std::span<const uint8_t> run_list() const;

 private:
  std::span<const uint8_t> bytes_;
  uint32_t offset_ = 0;
};

// Walks the attributes of a repaired record. The walk ends at the end marker,
// at a type outside the known set, at a length of 0, or near the end of the
// trusted bytes. A stored length that runs past them is recomputed from the
// attribute's content (run list or value) when `repair_lengths` is set;
// otherwise, or when that fails too, the walk ends.
class attribute_walk {
 public:
  attribute_walk(std::span<const uint8_t> record, uint32_t first_offset, uint32_t limit, bool repair_lengths = true);
  bool next(attribute_view* out);

 private:
  std::span<const uint8_t> record_;
  uint64_t position_;
  uint32_t limit_;
  bool repair_;
  bool done_ = false;
};

// True for the types the walk accepts: multiples of 0x10 up to 0x100.
bool known_attribute_type(uint32_t type);

// Decodes a run list, appending {start cluster, count} runs (sparse runs
// with start 0). Decoding stops after `max_clusters` clusters, at the end
// marker, at a malformed header, at a run starting outside the volume or at
// cluster 0; a run that leaves the volume is clipped to it and ends the list.
// Returns the clusters decoded.
uint64_t decode_runs(std::span<const uint8_t> run_list, uint64_t max_clusters, uint64_t total_clusters,
                     std::vector<run>* out);

// The data size of a non-resident attribute: the real size, the initialized
// size when the real one is implausible, the allocated one when both are 0.
uint64_t effective_size(const nonresident_attribute& a);

// Clusters the non-resident piece describes (highest - lowest VCN + 1), or
// the clusters `size` needs when the VCN range is not usable.
uint64_t piece_clusters(const nonresident_attribute& a, uint64_t size, uint32_t cluster_bytes);

// The FILE record header fields the scanner uses.
struct record_header {
  uint64_t own = 0;
  uint64_t base = 0;
  // An extension record: its base reference is set. Record 0's extension
  // records (of a fragmented $MFT) name base 0 with a sequence number.
  bool extension = false;
  int16_t link_count = 0;
  uint16_t flags = 0;
  uint16_t first_attribute = 0;
};

// Checks the magic and reads the header; false when the buffer is not a FILE
// record.
bool read_record_header(std::span<const uint8_t> record, record_header* out);

}  // namespace kr::ntfs
